#include "settings_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/messages.h"
#include "common/run.h"
#include "common/run_failure.h"
#include "host_file.h"
#include "platform/dos_names.h"
#include "platform/platform.h"
#include "platform/posix/host_names.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_process.h"
#include "platform/posix/terminal_text.h"
#include "platform/shift_jis.h"
#include "platform/shown_text.h"

namespace sashirok::settings_tool {

namespace {

namespace fs = std::filesystem;

constexpr int kChannel = 1;
constexpr std::size_t kKeyWidth = 13;
constexpr std::size_t kValueEnd = 43;  // the value field is bytes 14-43
constexpr std::string_view kHostTool = "fumenout";
// The longest record name the listing and the KI2 record are made for.
constexpr std::string_view kProbeName = "12345678.TXT";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr std::array<SettingsKey, 3> kKeys = {
    SettingsKey::system_directory, SettingsKey::record_directory, SettingsKey::ki2_directory};

std::string_view setting_name(SettingsKey key) {
  switch (key) {
    case SettingsKey::system_directory:
      return "system directory";
    case SettingsKey::record_directory:
      return "record directory";
    case SettingsKey::ki2_directory:
      return "KI2 directory";
    case SettingsKey::none:
      break;
  }
  return "nothing";
}

// Shift-JIS bytes for a person, in UTF-8: a control byte or a byte that is
// no character shown escaped, so that a line cannot steer the terminal.
std::string shown(std::string_view sjis) { return posix::sjis_to_utf8(platform::shown_sjis(sjis)); }

std::string in_quotes(std::string_view sjis) {
  std::string text = "\"";
  text.append(shown(sjis)).push_back('"');
  return text;
}

// Where each character of `line` starts: true at a character's first byte.
std::vector<bool> character_starts(std::string_view line) {
  std::vector<bool> starts(line.size(), false);
  for (std::size_t i = 0; i < line.size(); i += shift_jis::width_at(line, i)) starts[i] = true;
  return starts;
}

bool is_blank_at(std::string_view text, std::size_t at) {
  return text[at] == ' ' || shift_jis::is_full_width_space(text, at);
}

bool has_inner_blank(std::string_view value) {
  const std::vector<bool> starts = character_starts(value);
  for (std::size_t i = 0; i < value.size(); ++i)
    if (starts[i] && is_blank_at(value, i)) return true;
  return false;
}

bool ends_with_separator(std::string_view value) {
  const std::vector<bool> starts = character_starts(value);
  return !value.empty() && starts.back() && (value.back() == '/' || value.back() == '\\');
}

void check_line(LineReport& line) {
  const std::string_view bytes = line.bytes;
  if (line.setting.key == SettingsKey::none) {
    for (const SettingsKey key : kKeys) {
      const std::string_view text = settings_key_text(key);
      const std::size_t at = bytes.find(text);
      if (at != std::string_view::npos) {
        line.warnings.push_back("holds the key " + in_quotes(text) + " at byte " +
                                std::to_string(at + 1) + ", not at byte 1: the line sets nothing");
      } else if (bytes.find(posix::sjis_to_utf8(text)) != std::string_view::npos) {
        line.warnings.push_back("holds the key " + in_quotes(text) +
                                " in UTF-8: sashirok reads Shift-JIS, so the line sets nothing");
      }
    }
    return;
  }
  const std::string& value = line.setting.value;
  if (has_inner_blank(value)) {
    line.warnings.push_back("bytes 14-43 hold " + in_quotes(value) +
                            ", blanks and all: a remark inside them becomes part of the "
                            "directory; start it at byte 44 or later");
  }
  // Text that runs on from byte 43 into byte 44 without a blank between: the
  // directory was longer than the field (or the field ends inside a
  // character) and has been cut.
  if (bytes.size() > kValueEnd) {
    const std::vector<bool> starts = character_starts(bytes);
    const std::size_t last = kValueEnd - 1;
    const bool splits_character = !starts[kValueEnd];
    const bool last_blank =
        bytes[last] == ' ' ||
        (last >= 1 && starts[last - 1] && bytes[last - 1] == '\x81' && bytes[last] == '\x40');
    if (splits_character || (!last_blank && !is_blank_at(bytes, kValueEnd))) {
      line.warnings.push_back(
          "the directory runs past byte 43, the end of the value field: "
          "it is cut to " +
          in_quotes(value) + " (30 bytes at most)");
    }
  }
  if (!value.empty() && !ends_with_separator(value)) {
    line.warnings.push_back(in_quotes(value) +
                            " does not end with / or \\: names are joined to it as they stand");
  }
}

// The directory's form in the old system's names, found on the host.
void check_directory(DirectoryReport& directory, platform::FileServices& files) {
  if (!directory.set) {
    directory.warnings.push_back(
        "no line sets it (its key must fill bytes 1-13): it stays "
        "empty, the working directory");
    return;
  }
  const std::string& value = directory.value;
  const bool is_system = directory.key == SettingsKey::system_directory;
  const std::string probe = value + std::string(is_system ? kHostTool : kProbeName);
  std::string resolved;
  switch (platform::resolve_name(probe, files, resolved)) {
    case platform::NameStatus::ok:
      break;
    case platform::NameStatus::no_current_directory:
      directory.warnings.push_back(
          "the working directory has a component with no 8.3 form, so no name relative to "
          "it can be used (ERR=68)");
      return;
    case platform::NameStatus::too_many_open_files:
      directory.warnings.push_back(
          "no file descriptor was free to find the working directory, so it could not be "
          "checked");
      return;
    case platform::NameStatus::bad_name:
      for (const std::string_view component : platform::split_components(value)) {
        if (component.empty() || component == "." || component == ".." ||
            (component.size() == 2 && component[1] == ':'))
          continue;
        if (!platform::dos_component(component)) {
          directory.warnings.push_back(in_quotes(component) + " has no 8.3 form (ERR=64)");
          return;
        }
      }
      directory.warnings.push_back(
          "with a record name the whole name is longer than the old system allows (ERR=64)");
      return;
  }
  if (is_system && has_inner_blank(value)) {
    directory.warnings.push_back(
        "the command processor splits the command at blanks, so "
        "fumenout is not found there");
  }
  const std::optional<std::string> host = posix::host_path(probe);
  if (!host) {
    directory.warnings.push_back(in_quotes(value) + " does not exist");
    return;
  }
  const fs::path found = fs::path(*host).parent_path();
  directory.found = found.string();
  std::error_code error;
  if (!fs::is_directory(found, error)) {
    directory.warnings.push_back(in_quotes(value) + " is not a directory");
    return;
  }
  if (is_system && ::access(host->c_str(), X_OK) != 0)
    directory.warnings.push_back("there is no program fumenout in it");
}

// The current directory for as long as the object lives.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& directory) {
    std::error_code error;
    old_ = fs::current_path(error);
    fs::current_path(directory, error);
    failed_ = static_cast<bool>(error);
  }
  ~WorkingDirectory() {
    std::error_code ignored;
    fs::current_path(old_, ignored);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  bool failed() const { return failed_; }

 private:
  fs::path old_;
  bool failed_ = false;
};

// Both names lead to one file (or neither can be looked at).
bool same_entry(const std::string& one, const std::string& other) {
  struct stat first;
  struct stat second;
  if (::stat(one.c_str(), &first) != 0 || ::stat(other.c_str(), &second) != 0) return true;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void check_file_bytes(SettingsReport& report, std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) {
    report.file_warnings.push_back(
        "begins with a UTF-8 byte order mark: the first line sets "
        "nothing; save the file in Shift-JIS");
  }
  for (const SettingsKey key : kKeys) {
    if (bytes.find(posix::sjis_to_utf8(settings_key_text(key))) != std::string_view::npos) {
      report.file_warnings.push_back(
          "is written in UTF-8: sashirok reads Shift-JIS, so its "
          "keys match nothing");
      break;
    }
  }
  for (std::size_t at = bytes.find('\n'); at != std::string_view::npos;
       at = bytes.find('\n', at + 1)) {
    if (at == 0 || bytes[at - 1] != '\r') {
      report.file_warnings.push_back(
          "has lines ended by LF alone: sashirok takes LF for part "
          "of a line, so they read as one; end each line with CR LF");
      break;
    }
  }
}

}  // namespace

int SettingsReport::warning_count() const {
  std::size_t count = file_warnings.size() + (readable ? 0 : 1);
  for (const LineReport& line : lines) count += line.warnings.size();
  for (const DirectoryReport& directory : directories) count += directory.warnings.size();
  return static_cast<int>(count);
}

SettingsReport check_settings(const std::string& path) {
  SettingsReport report;
  report.path = path;
  for (std::size_t i = 0; i < kKeys.size(); ++i) report.directories[i].key = kKeys[i];

  const FileBytes file = read_settings_file(path);
  if (!file.failure.empty()) {
    report.failure = file.failure;
    return report;
  }
  check_file_bytes(report, file.bytes);

  const fs::path host_path(path);
  const std::string file_name = host_path.filename().string();
  const auto own_form = platform::dos_component(file_name);
  const auto expected_form = platform::dos_component(settings_file_name());
  if (own_form != expected_form) {
    report.file_warnings.push_back("sashirok reads only the file " +
                                   std::string(settings_file_name()) + " in its working directory");
  }

  // sashirok runs where its settings file is: relative directories and the
  // 8.3 form of the working directory are judged from there.
  WorkingDirectory here(host_path.has_parent_path() ? host_path.parent_path() : fs::path("."));
  if (here.failed()) {
    report.failure = "its directory cannot be entered";
    return report;
  }
  // The system finds the file by its 8.3 form, which may be another entry's
  // (SASHIROK.ENV beside sashirok.env); its open would wait for a FIFO's
  // writer, so that entry is looked at first too.
  if (const std::optional<std::string> opened = posix::host_path(file_name);
      opened && !same_entry(*opened, file_name)) {
    const FileBytes other = read_settings_file(*opened);
    if (other.refused) {
      report.failure =
          "sashirok opens " + platform::shown_utf8(*opened) + " for it, which " + other.failure;
      return report;
    }
  }
  posix::PosixConsole console(-1, true);
  posix::PosixFileServices files;
  posix::PosixProcess process(console);
  Run run(platform::Platform{files, process, console}, process.version());
  try {
    run.channels.open_channel(file_name, kChannel, Direction::input, Step::open_settings);
    std::size_t taken = 0;
    while (!run.channels.at_end(kChannel, Step::test_settings_end)) {
      LineReport line;
      line.number = static_cast<int>(report.lines.size()) + 1;
      line.bytes = read_line(run, kChannel, Step::read_settings_line);
      line.setting = take_settings_fields(run, line.bytes);
      // A file that grew after it was read above: each line took its bytes
      // and a byte that ended it, bar the last line.
      taken += line.bytes.size() + 1;
      if (taken > kMaxSettingsFileSize + 1) {
        run.channels.close_channels({kChannel}, Step::close_settings);
        report.failure = too_large_to_read();
        return report;
      }
      check_line(line);
      for (DirectoryReport& directory : report.directories) {
        if (directory.key == line.setting.key) {
          directory.set = true;
          directory.value = line.setting.value;
        }
      }
      report.lines.push_back(std::move(line));
    }
    run.channels.close_channels({kChannel}, Step::close_settings);
  } catch (const RunFailure& failure) {
    report.failure = "sashirok cannot read it: " + shown(message_of(failure.error()));
    return report;
  }
  report.readable = true;
  for (DirectoryReport& directory : report.directories) check_directory(directory, files);
  return report;
}

std::string format_report(const SettingsReport& report) {
  std::string text;
  const auto warn = [&text](std::string_view indent, const std::string& warning) {
    text.append(indent).append("warning: ").append(warning).append("\n");
  };
  text += platform::shown_utf8(report.path) + ":\n";
  for (const std::string& warning : report.file_warnings) warn("  ", warning);
  if (!report.readable) {
    text += "  error: " + report.failure + "\n";
    return text;
  }
  for (const LineReport& line : report.lines) {
    text += "  line " + std::to_string(line.number) + ": " + in_quotes(line.bytes) + "\n";
    if (line.setting.key == SettingsKey::none) {
      text += "    sets nothing\n";
    } else {
      text += "    sets the " + std::string(setting_name(line.setting.key)) + " to " +
              in_quotes(line.setting.value) + "\n";
    }
    for (const std::string& warning : line.warnings) warn("    ", warning);
  }
  for (const DirectoryReport& directory : report.directories) {
    text += "  " + std::string(setting_name(directory.key)) + ": " + in_quotes(directory.value);
    if (!directory.found.empty()) text += " (" + platform::shown_utf8(directory.found) + ")";
    text += "\n";
    for (const std::string& warning : directory.warnings) warn("    ", warning);
  }
  const int warnings = report.warning_count();
  text += "  " + std::to_string(warnings) + (warnings == 1 ? " warning\n" : " warnings\n");
  return text;
}

}  // namespace sashirok::settings_tool
