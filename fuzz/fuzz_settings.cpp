// The settings file over arbitrary bytes: every directory read is a trimmed
// value of at most 30 bytes, a key the file does not hold leaves its
// directory alone, reads split anywhere give the same directories, and a run
// failure is one reading can meet.
//
// Input: one byte choosing the read split, one choosing the string space,
// then the bytes of sashirok.env.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/memory/memory_platform.h"
#include "run/run.h"
#include "run/run_failure.h"

namespace sashirok::fuzz {
namespace {

constexpr std::array<std::string_view, 3> kKeys = {
    "QZSYSTEMDIR\x81\x46",  // QZSYSTEMDIR：
    "QZ\x82\x51\x8A\xFB\x95\x88"
    "DIR\x81\x46",  // QZ２棋譜DIR：
    "KI2\x8A\xFB\x95\x88"
    "DIR \x81\x46",  // KI2棋譜DIR ：
};
// What the directories hold before the file is read, so that a directory
// left alone can be told from one set to the empty string.
constexpr std::array<std::string_view, 3> kFormer = {"A:\\OLD\\SYS\\", "A:\\OLD\\REC\\",
                                                     "B:\\OLD\\KI2\\"};
constexpr std::size_t kValueWidth = 30;
constexpr char kSettingsPath[] = "C:\\SASHIROK.ENV";

struct Outcome {
  std::array<std::string, 3> directories;
  std::optional<RunFailure> failure;
};

Outcome read(std::string_view file, std::size_t capacity, const ReadSplit& split) {
  memory::MemoryPlatform world;
  Run run(world.platform(), dos::Version{3, 30}, capacity);
  world.files.put_file(kSettingsPath, std::string(file));
  if (split) world.files.set_read_split(split);
  Outcome outcome;
  for (std::size_t i = 0; i < kFormer.size(); ++i) outcome.directories[i] = kFormer[i];
  try {
    Settings settings = read_settings(
        run, {std::string(kFormer[0]), std::string(kFormer[1]), std::string(kFormer[2])});
    outcome.directories = {std::move(settings.system_directory),
                           std::move(settings.record_directory),
                           std::move(settings.ki2_directory)};
  } catch (const RunFailure& failure) {
    outcome.failure = failure;
    run.channels.close_all(Step::close_open_channels);
  }
  require(world.files.open_handles() == 0, "the settings file closed");
  return outcome;
}

bool starts_with_blank(std::string_view text) {
  return text.starts_with(' ') || text.starts_with("\x81\x40");
}
bool ends_with_blank(std::string_view text) {
  return text.ends_with(' ') || text.ends_with("\x81\x40");
}

}  // namespace
}  // namespace sashirok::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sashirok;
  using fuzz::require;
  fuzz::Input input(data, size);
  const fuzz::ReadSplit split = fuzz::read_split(input.take());
  const std::size_t capacity = fuzz::string_capacity(input.take());
  const std::string_view file = input.rest();

  const fuzz::Outcome whole = fuzz::read(file, capacity, nullptr);
  const fuzz::Outcome pieces = fuzz::read(file, capacity, split);
  require(whole.directories == pieces.directories, "the same directories however reads are split");
  require(fuzz::same_failure(whole.failure, pieces.failure),
          "the same run failure however reads are split");
  if (whole.failure) {
    const ErrorNumber error = whole.failure->error();
    require(error == ErrorNumber::illegal_argument || error == ErrorNumber::out_of_string_space,
            "a run failure is 5 or 14");
  }

  // NUL bytes are dropped before columns are counted, so a key may stand in
  // the file with NULs between its bytes.
  std::string without_nul(file);
  std::erase(without_nul, '\0');
  for (std::size_t i = 0; i < fuzz::kKeys.size(); ++i) {
    const std::string& directory = whole.directories[i];
    if (without_nul.find(fuzz::kKeys[i]) == std::string::npos) {
      require(directory == fuzz::kFormer[i], "a key on no line leaves its directory");
      continue;
    }
    require(directory.size() <= fuzz::kValueWidth, "a directory is at most 30 bytes");
    require(!fuzz::starts_with_blank(directory) && !fuzz::ends_with_blank(directory),
            "a directory has no leading or trailing blank");
  }
  return 0;
}
