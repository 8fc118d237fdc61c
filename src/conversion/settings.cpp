#include "conversion/settings.h"

#include <cstddef>
#include <new>
#include <utility>

#include "encoding/shift_jis.h"
#include "run/run_failure.h"

namespace sashirok {

namespace {

constexpr std::string_view kSettingsFileName = "sashirok.env";
constexpr int kSettingsChannel = 1;

// The keys fill bytes 1-13 of a line exactly; literals are split where a
// letter would otherwise run on into the byte escape before it.
constexpr std::string_view kSystemDirectoryKey = "QZSYSTEMDIR\x81\x46";  // QZSYSTEMDIR：
constexpr std::string_view kRecordDirectoryKey =
    "QZ\x82\x51\x8A\xFB\x95\x88"
    "DIR\x81\x46";  // QZ２棋譜DIR：
constexpr std::string_view kKi2DirectoryKey =
    "KI2\x8A\xFB\x95\x88"
    "DIR \x81\x46";  // KI2棋譜DIR ：
static_assert(kSystemDirectoryKey.size() == 13 && kRecordDirectoryKey.size() == 13 &&
              kKi2DirectoryKey.size() == 13);

constexpr long kKeyColumn = 1;
constexpr long kKeyWidth = 13;
constexpr long kValueColumn = 14;
constexpr long kValueWidth = 30;

constexpr char kNul = '\x00';
constexpr char kLf = '\x0A';
constexpr char kCr = '\x0D';

}  // namespace

// The host's memory running out while the line grows is the string space
// used up: failure 14 in the step.
std::string read_line(Run& run, int channel, Step step) try {
  Channels& channels = run.channels;
  if (channels.at_end(channel, step)) raise_run_failure(ErrorNumber::input_past_end, step);
  std::string line;
  // Every byte taken into the line counts towards its limit, a dropped NUL
  // too: a file of endless NULs ends with the over-long line.
  std::size_t taken = 0;
  bool after_added_lf = false;
  while (const auto next = channels.peek_byte(channel, step)) {
    const char byte = static_cast<char>(*next);
    channels.skip_byte(channel);
    if (byte == kNul) {
      after_added_lf = false;
      if (++taken >= kMaxStringLength) raise_run_failure(ErrorNumber::illegal_argument, step);
      continue;
    }
    if (byte == kCr && !after_added_lf) {
      const auto after = channels.peek_byte(channel, step);
      if (after && *after == static_cast<unsigned char>(kLf)) channels.skip_byte(channel);
      break;
    }
    // An LF stays in the line, and so does a CR right after such an LF.
    after_added_lf = byte == kLf;
    line.push_back(byte);
    if (++taken >= kMaxStringLength) raise_run_failure(ErrorNumber::illegal_argument, step);
    run.storage.claim(line.size(), step);
  }
  return line;
} catch (const std::bad_alloc&) {
  raise_run_failure(ErrorNumber::out_of_string_space, step);
}

std::string trim_leading_blanks(std::string_view text) {
  return std::string(shift_jis::trim_leading_blanks(text));
}

// The settings file's trim knows a full-width space at the end by its two
// last bytes alone, without finding where characters begin.
std::string trim_trailing_blanks(std::string_view text) {
  return std::string(
      shift_jis::trim_trailing_blanks(text, shift_jis::TrailingPair::by_last_two_bytes));
}

std::string_view settings_key_text(SettingsKey key) {
  switch (key) {
    case SettingsKey::system_directory:
      return kSystemDirectoryKey;
    case SettingsKey::record_directory:
      return kRecordDirectoryKey;
    case SettingsKey::ki2_directory:
      return kKi2DirectoryKey;
    case SettingsKey::none:
      break;
  }
  return {};
}

std::string_view settings_file_name() { return kSettingsFileName; }

SettingsLine take_settings_fields(Run& run, std::string_view line) {
  const std::string key =
      substring(run.storage, line, kKeyColumn, kKeyWidth, Step::take_settings_fields);
  std::string value = trim_leading_blanks(trim_trailing_blanks(
      substring(run.storage, line, kValueColumn, kValueWidth, Step::take_settings_fields)));
  if (key == kSystemDirectoryKey) return {SettingsKey::system_directory, std::move(value)};
  if (key == kRecordDirectoryKey) return {SettingsKey::record_directory, std::move(value)};
  if (key == kKi2DirectoryKey) return {SettingsKey::ki2_directory, std::move(value)};
  return {};
}

// The trimmed values and the directories are byte strings made here too.
Settings read_settings(Run& run, Settings former) try {
  Settings settings = std::move(former);
  run.channels.open_channel(kSettingsFileName, kSettingsChannel, Direction::input,
                            Step::open_settings);
  while (!run.channels.at_end(kSettingsChannel, Step::test_settings_end)) {
    run.process.look_for_end();
    const std::string line = read_line(run, kSettingsChannel, Step::read_settings_line);
    SettingsLine setting = take_settings_fields(run, line);
    switch (setting.key) {
      case SettingsKey::system_directory:
        settings.system_directory = std::move(setting.value);
        break;
      case SettingsKey::record_directory:
        settings.record_directory = std::move(setting.value);
        break;
      case SettingsKey::ki2_directory:
        settings.ki2_directory = std::move(setting.value);
        break;
      case SettingsKey::none:
        break;
    }
  }
  run.channels.close_channels({kSettingsChannel}, Step::close_settings);
  return settings;
} catch (const std::bad_alloc&) {
  raise_run_failure(ErrorNumber::out_of_string_space, Step::take_settings_fields);
}

}  // namespace sashirok
