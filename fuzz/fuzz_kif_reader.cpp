// The record library's KIF reader over arbitrary text, in either encoding: the
// first byte chooses Shift-JIS (the rest, taken as UTF-8, converted where it
// can be), UTF-8 as in a .kif, or UTF-8 only as in a .kifu. A record either
// is read, and its listing then names every move again, or is refused at a
// line it has. The seeds hold board diagrams, handicaps and variations.
#include <cstddef>
#include <cstdint>

#include "fuzz/record_fuzz_support.h"
#include "record/kif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sashirok;
  using namespace sashirok::record;
  sashirok::fuzz::Input input(data, size);
  const std::uint8_t encoding = input.take() % 3;
  std::string bytes(input.rest());
  if (encoding == 0) bytes = platform::utf8_to_sjis(bytes).value_or(bytes);
  std::string text;
  try {
    text = record_text(bytes, encoding == 2);
    record::fuzz::check_listing(read_kif(text));
  } catch (const MalformedRecord& malformed) {
    record::fuzz::check_refusal(malformed, text, bytes);
  }
  return 0;
}
