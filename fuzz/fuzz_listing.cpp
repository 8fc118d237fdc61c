// The listing filter over arbitrary listings in the machine in memory: the
// KI2 record does not depend on how reads are split, holds only header items
// and move lines, and a run failure is one the filter can meet.
//
// Input: one byte choosing the read split, one choosing the string space,
// then the listing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/listing_filter.h"
#include "fuzz/fuzz_support.h"
#include "platform/memory/memory_platform.h"
#include "run/run.h"
#include "run/run_failure.h"

namespace sashirok::fuzz {
namespace {

constexpr std::string_view kFirstPlayerTag = "\x90\xE6\x8E\xE8\x81\x46";   // 先手：
constexpr std::string_view kSecondPlayerTag = "\x8C\xE3\x8E\xE8\x81\x46";  // 後手：
constexpr std::string_view kFirstPlayerMarker = "\x81\xA3";                // ▲
constexpr std::string_view kSecondPlayerMarker = "\x81\xA4";               // ▽
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kMaxMoveLine = 14;

constexpr char kListingPath[] = "C:\\G.TXT";
constexpr char kKi2Path[] = "C:\\G.KI2";

struct Outcome {
  std::string ki2;
  std::optional<RunFailure> failure;
};

Outcome filter(std::string_view listing, std::size_t capacity, const ReadSplit& split) {
  memory::MemoryPlatform world;
  Run run(world.platform(), dos::Version{3, 30}, capacity);
  world.files.put_file(kListingPath, std::string(listing));
  if (split) world.files.set_read_split(split);
  Outcome outcome;
  try {
    run.channels.open_channel("G.TXT", kListingChannel, Direction::input, Step::open_listing);
    run.channels.open_channel("G.KI2", kKi2Channel, Direction::output, Step::open_ki2_record);
    filter_listing(run, kFirstPlayerTag, kSecondPlayerTag);
  } catch (const RunFailure& failure) {
    outcome.failure = failure;
  }
  // As the conversion run closes them after the filter, or the termination
  // steps after a run failure.
  run.channels.close_channels({kKi2Channel, kListingChannel}, Step::close_ki2_record);
  require(world.files.open_handles() == 0, "every handle closed with the channels");
  outcome.ki2 = world.files.contents(kKi2Path).value_or("");
  return outcome;
}

// Whether `record` is a sequence of lines, each a header item or a move line
// of at most 14 bytes, ended by CR LF. A quoted item may hold CR LF of its
// own, so each line end that can close a line is tried, from the back.
bool is_lines(std::string_view record) {
  std::vector<bool> lines_from(record.size() + 1, false);
  lines_from[record.size()] = true;
  for (std::size_t at = record.size(); at-- > 0;) {
    const std::string_view head = record.substr(at);
    std::size_t shortest = 0;
    std::size_t longest = 0;
    if (head.starts_with(kFirstPlayerTag) || head.starts_with(kSecondPlayerTag)) {
      shortest = kFirstPlayerTag.size();
      longest = head.size();
    } else if (head.starts_with(kFirstPlayerMarker) || head.starts_with(kSecondPlayerMarker)) {
      shortest = kFirstPlayerMarker.size();
      longest = kMaxMoveLine;
    } else {
      continue;
    }
    for (std::size_t end = head.find(kLineEnd, shortest);
         end != std::string_view::npos && end <= longest; end = head.find(kLineEnd, end + 1)) {
      if (lines_from[at + end + kLineEnd.size()]) {
        lines_from[at] = true;
        break;
      }
    }
  }
  return lines_from[0];
}

}  // namespace
}  // namespace sashirok::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sashirok;
  using fuzz::require;
  fuzz::Input input(data, size);
  const fuzz::ReadSplit split = fuzz::read_split(input.take());
  const std::size_t capacity = fuzz::string_capacity(input.take());
  const std::string_view listing = input.rest();

  const fuzz::Outcome whole = fuzz::filter(listing, capacity, nullptr);
  const fuzz::Outcome pieces = fuzz::filter(listing, capacity, split);
  require(whole.ki2 == pieces.ki2, "the same KI2 record however reads are split");
  require(fuzz::same_failure(whole.failure, pieces.failure),
          "the same run failure however reads are split");
  if (whole.failure) {
    const ErrorNumber error = whole.failure->error();
    require(error == ErrorNumber::input_past_end || error == ErrorNumber::illegal_argument ||
                error == ErrorNumber::out_of_string_space,
            "a run failure is 62, 5 or 14");
  }
  require(fuzz::is_lines(whole.ki2),
          "the KI2 record is header items and move lines of at most 14 bytes, each ended by CR LF");
  return 0;
}
