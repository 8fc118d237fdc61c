// The conversion in one process against the separate programs over records
// the input makes: the first byte chooses the format (KIF, KIFU, CSA), the
// rest is the record. Both must give the same KI2 record, the same report
// and the same messages of the helpers. The programs run in a small world of
// their own for every input, so this target runs at the speed of process
// starts.
#include <cstddef>
#include <cstdint>

#include "engine/engine.h"
#include "fuzz/fuzz_support.h"
#include "platform/host_text.h"
#include "tests/engine_differential_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sashirok;
  fuzz::Input input(data, size);
  const auto format = static_cast<engine::RecordFormat>(input.take() % 3);
  const std::string_view record = input.rest();
  const engine::Conversion conversion = engine::convert(record, format);
  const test::ProgramResult programs = test::through_programs(record, format);
  fuzz::require(conversion.ki2 == programs.ki2, "the same KI2 record");
  fuzz::require(conversion.report == programs.report, "the same report");
  fuzz::require(platform::sjis_to_utf8(conversion.tool_text) == programs.said,
                "the same messages of the helpers");
  fuzz::require(conversion.converted == (programs.report.empty() && programs.ki2.has_value()),
                "converted when the programs converted");
  return 0;
}
