// The record library's CSA reader over arbitrary text: a record either is
// read, and its listing then names every move again, or is refused at a line
// it has.
#include <cstddef>
#include <cstdint>

#include "fuzz/record_fuzz_support.h"
#include "record/csa_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sashirok::record;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text;
  try {
    text = record_text(bytes, false);
    fuzz::check_listing(read_csa(text));
  } catch (const MalformedRecord& malformed) {
    fuzz::check_refusal(malformed, text, bytes);
  }
  return 0;
}
