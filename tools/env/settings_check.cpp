#include "settings_check.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "encoding/shift_jis.h"
#include "env_host.h"
#include "host_file.h"
#include "platform/dos_names.h"
#include "platform/host_text.h"
#include "platform/platform.h"
#include "platform/program_text.h"
#include "platform/shown_text.h"
#include "platform/user_language.h"
#include "run/messages.h"
#include "run/run.h"
#include "run/run_failure.h"

namespace sashirok::settings_tool {

namespace {

namespace fs = std::filesystem;

using platform::fill;
using platform::text;

constexpr int kChannel = 1;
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
      return text("system directory");
    case SettingsKey::record_directory:
      return text("record directory");
    case SettingsKey::ki2_directory:
      return text("KI2 directory");
    case SettingsKey::none:
      break;
  }
  return text("nothing");
}

// What sets the directory, said of a line.
std::string sets(SettingsKey key, const std::string& value) {
  switch (key) {
    case SettingsKey::system_directory:
      return fill(text("sets the system directory to %s"), {value});
    case SettingsKey::record_directory:
      return fill(text("sets the record directory to %s"), {value});
    case SettingsKey::ki2_directory:
      return fill(text("sets the KI2 directory to %s"), {value});
    case SettingsKey::none:
      break;
  }
  return text("sets nothing");
}

// Shift-JIS bytes for a person, in UTF-8: a control byte or a byte that is
// no character shown escaped, so that a line cannot steer the terminal.
std::string shown(std::string_view sjis) {
  return platform::sjis_to_utf8(platform::shown_sjis(sjis));
}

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
        line.warnings.push_back(
            fill(platform::text("holds the key %1$s at byte %2$s, not at byte 1: the line sets "
                                "nothing"),
                 {in_quotes(text), std::to_string(at + 1)}));
      } else if (bytes.find(platform::sjis_to_utf8(text)) != std::string_view::npos) {
        line.warnings.push_back(fill(platform::text("holds the key %s in UTF-8: sashirok reads "
                                                    "Shift-JIS, so the line sets nothing"),
                                     {in_quotes(text)}));
      }
    }
    return;
  }
  const std::string& value = line.setting.value;
  if (has_inner_blank(value)) {
    line.warnings.push_back(fill(text("bytes 14-43 hold %s, blanks and all: a remark inside them "
                                      "becomes part of the directory; start it at byte 44 or "
                                      "later"),
                                 {in_quotes(value)}));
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
      line.warnings.push_back(fill(text("the directory runs past byte 43, the end of the value "
                                        "field: it is cut to %s (30 bytes at most)"),
                                   {in_quotes(value)}));
    }
  }
  if (!value.empty() && !ends_with_separator(value)) {
    line.warnings.push_back(fill(text("%s does not end with / or \\: names are joined to it as "
                                      "they stand"),
                                 {in_quotes(value)}));
  }
}

// Why `component` has no 8.3 form (dos_component gave none).
std::string no_form_reason(std::string_view component) {
  if (!component.empty() && component[0] == '.') return text("it starts with a dot");
  for (std::size_t at = 0; at < component.size(); at += shift_jis::width_at(component, at)) {
    const auto byte = static_cast<unsigned char>(component[at]);
    if (shift_jis::width_at(component, at) == 1 &&
        (byte < 0x20 || std::string_view("*?\"+,:;<=>[]|").find(static_cast<char>(byte)) !=
                            std::string_view::npos))
      return fill(text("it holds %s, which no 8.3 name may hold"),
                  {shown(component.substr(at, 1))});
  }
  return text("it has a second dot, or a dot past its 8th byte");
}

std::string host_shown(const fs::path& path) {
  return "\"" + platform::shown_utf8(host::path_text(path)) + "\"";
}

// Why names relative to the working directory cannot be used: the first
// component of its path that has no 8.3 form.
std::string why_no_working_directory() {
  std::error_code error;
  const fs::path here = fs::current_path(error);
  for (const fs::path& part : here.relative_path()) {
    const std::string name = host::path_text(part);
    if (platform::dos_component(platform::utf8_to_sjis(name).value_or(name))) continue;
    return fill(text("the working directory %1$s has the component %2$s with no 8.3 form (%3$s), "
                     "so no name relative to it can be used (ERR=68)"),
                {host_shown(here), "\"" + platform::shown_utf8(name) + "\"", no_form_reason(name)});
  }
  return text(
      "the working directory has no 8.3 form that leads back to it, so no name relative "
      "to it can be used (ERR=68)");
}

// The real reason that the old system forms no name for `probe`, the
// directory `value` with a file name: a component with no 8.3 form, a ".."
// that climbs above the root, or a whole name longer than the system allows.
std::string why_no_name(const std::string& value, const std::string& probe,
                        platform::FileServices& files) {
  std::string_view rest = probe;
  char drive = files.current_drive();
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = static_cast<char>(rest[0] >= 'a' && rest[0] <= 'z' ? rest[0] - 32 : rest[0]);
    rest.remove_prefix(2);
  }
  std::vector<std::string> parts;
  if (rest.empty() || (rest[0] != '/' && rest[0] != '\\')) {
    std::string current;
    if (files.current_directory(drive, current).done())
      for (const std::string_view part : platform::split_components(current))
        if (!part.empty()) parts.emplace_back(part);
  }
  for (const std::string_view component : platform::split_components(rest)) {
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (parts.empty()) {
        std::error_code error;
        return fill(text("%1$s climbs above the root: from the working directory %2$s there is "
                         "no such directory (ERR=64)"),
                    {in_quotes(value), host_shown(fs::current_path(error))});
      }
      parts.pop_back();
      continue;
    }
    const std::optional<std::string> form = platform::dos_component(component);
    if (!form) {
      return fill(text("%1$s has no 8.3 form (%2$s), so sashirok cannot reach %3$s (ERR=64)"),
                  {in_quotes(component), no_form_reason(component), in_quotes(value)});
    }
    parts.push_back(*form);
  }
  std::string resolved = std::string(1, drive) + ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) resolved += (i > 0 ? "\\" : "") + parts[i];
  return fill(text("the whole name of a file there, such as %1$s, is %2$s bytes long, more than "
                   "the %3$s the old system allows (ERR=64)"),
              {in_quotes(resolved), std::to_string(resolved.size()),
               std::to_string(platform::kMaxResolvedName)});
}

// The directory's form in the old system's names, found on the host.
void check_directory(DirectoryReport& directory, platform::FileServices& files) {
  if (!directory.set) {
    directory.warnings.push_back(
        text("no line sets it (its key must fill bytes 1-13): it stays empty, the working "
             "directory"));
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
      directory.warnings.push_back(why_no_working_directory());
      return;
    case platform::NameStatus::too_many_open_files:
      directory.warnings.push_back(
          text("no file descriptor was free to find the working directory, so it could not be "
               "checked"));
      return;
    case platform::NameStatus::bad_name: {
      std::string why = why_no_name(value, probe, files);
      if (is_system)
        why += text(
            "; 'sashirok-env init DIR' makes a world that reaches fumenout through a "
            "short link of its own, bin/");
      directory.warnings.push_back(why);
      return;
    }
  }
  if (is_system && has_inner_blank(value)) {
    directory.warnings.push_back(
        text("the command processor splits the command at blanks, so fumenout is not found "
             "there"));
  }
  const std::optional<std::string> host = host::host_path(probe);
  if (!host) {
    directory.warnings.push_back(fill(text("%s does not exist"), {in_quotes(value)}));
    return;
  }
  const fs::path found = host::fs_path(*host).parent_path();
  directory.found = host::path_text(found);
  std::error_code error;
  if (!fs::is_directory(found, error)) {
    directory.warnings.push_back(fill(text("%s is not a directory"), {in_quotes(value)}));
    return;
  }
  if (is_system && !host::is_program(*host))
    directory.warnings.push_back(text("there is no program fumenout in it"));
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

// The traps of an editor's defaults, said in the words of the editor most
// users have (Windows' Notepad saves UTF-8, with or without a byte order
// mark, and keeps a file's LF line ends), with the two ways out.
void check_file_bytes(SettingsReport& report, std::string_view bytes) {
  const bool byte_order_mark = bytes.starts_with(kByteOrderMark);
  bool utf8_keys = false;
  for (const SettingsKey key : kKeys)
    utf8_keys |=
        bytes.find(platform::sjis_to_utf8(settings_key_text(key))) != std::string_view::npos;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    report.file_warnings.push_back(
        text("is written in UTF-16 (Notepad's \"Unicode\" or \"UTF-16\"): sashirok reads "
             "Shift-JIS, so its keys match nothing; save it as ANSI (Shift-JIS on a Japanese "
             "Windows), or write it anew with 'sashirok-env write'"));
  } else if (utf8_keys) {
    report.file_warnings.push_back(
        byte_order_mark
            ? text("is written in UTF-8 with a byte order mark (Notepad's \"UTF-8 with BOM\"): "
                   "sashirok reads Shift-JIS, so its keys match nothing; save it as ANSI "
                   "(Shift-JIS on a Japanese Windows) with CR LF line ends, or write it anew "
                   "with 'sashirok-env write'")
            : text("is written in UTF-8 (Notepad's \"UTF-8\", its default): sashirok reads "
                   "Shift-JIS, so its keys match nothing; save it as ANSI (Shift-JIS on a "
                   "Japanese Windows) with CR LF line ends, or write it anew with "
                   "'sashirok-env write'"));
  } else if (byte_order_mark) {
    report.file_warnings.push_back(
        text("begins with a UTF-8 byte order mark (Notepad's \"UTF-8 with BOM\"): the first "
             "line sets nothing; save it as ANSI (Shift-JIS on a Japanese Windows), or write "
             "it anew with 'sashirok-env write'"));
  }
  for (std::size_t at = bytes.find('\n'); at != std::string_view::npos;
       at = bytes.find('\n', at + 1)) {
    if (at == 0 || bytes[at - 1] != '\r') {
      report.file_warnings.push_back(
          text("has lines ended by LF alone (Notepad keeps the line ends a file came with): "
               "sashirok takes LF for part of a line, so they read as one; end each line with "
               "CR LF (Windows' own line end), or write it anew with 'sashirok-env write'"));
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

  const fs::path host_path = host::fs_path(path);
  const std::string file_name = host::path_text(host_path.filename());
  const auto own_form = platform::dos_component(file_name);
  const auto expected_form = platform::dos_component(settings_file_name());
  if (own_form != expected_form) {
    report.file_warnings.push_back(
        fill(text("sashirok reads only the file %s in its working directory"),
             {std::string(settings_file_name())}));
  }

  // sashirok runs where its settings file is: relative directories and the
  // 8.3 form of the working directory are judged from there.
  WorkingDirectory here(host_path.has_parent_path() ? host_path.parent_path() : fs::path("."));
  if (here.failed()) {
    report.failure = text("its directory cannot be entered");
    return report;
  }
  // The system finds the file by its 8.3 form, which may be another entry's
  // (SASHIROK.ENV beside sashirok.env); its open would wait for a FIFO's
  // writer, so that entry is looked at first too.
  if (const std::optional<std::string> opened = host::host_path(file_name);
      opened && !host::same_entry(*opened, file_name)) {
    const FileBytes other = read_settings_file(*opened);
    if (other.refused) {
      report.failure = fill(text("sashirok opens %1$s for it, which %2$s"),
                            {platform::shown_utf8(*opened), other.failure});
      return report;
    }
  }
  host::CheckPlatform host_platform;
  platform::FileServices& files = host_platform.files();
  Run run(host_platform.platform(), host_platform.version());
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
    report.failure =
        fill(text("sashirok cannot read it: %s"), {shown(message_of(failure.error()))});
    // Where names relative to the working directory cannot be formed, why.
    if (failure.error() == ErrorNumber::device_unavailable)
      report.failure += "; " + why_no_working_directory();
    return report;
  }
  report.readable = true;
  for (DirectoryReport& directory : report.directories) check_directory(directory, files);
  return report;
}

std::string format_report(const SettingsReport& report) {
  std::string text;
  const auto warn = [&text](std::string_view indent, const std::string& warning) {
    text.append(indent).append(platform::text("warning: ")).append(warning).append("\n");
  };
  if (!report.readable && report.file_warnings.empty()) return text;
  text += platform::shown_utf8(report.path) + ":\n";
  for (const std::string& warning : report.file_warnings) warn("  ", warning);
  if (!report.readable) return text;
  for (const LineReport& line : report.lines) {
    text += "  " +
            fill(platform::text("line %1$s: %2$s"),
                 {std::to_string(line.number), in_quotes(line.bytes)}) +
            "\n";
    text += "    " + sets(line.setting.key, in_quotes(line.setting.value)) + "\n";
    for (const std::string& warning : line.warnings) warn("    ", warning);
  }
  for (const DirectoryReport& directory : report.directories) {
    text += "  " + std::string(setting_name(directory.key)) + ": " + in_quotes(directory.value);
    if (!directory.found.empty()) text += " (" + platform::shown_utf8(directory.found) + ")";
    text += "\n";
    for (const std::string& warning : directory.warnings) warn("    ", warning);
  }
  const int warnings = report.warning_count();
  text += "  " +
          fill(platform::text_for_count("%s warning", "%s warnings",
                                        static_cast<unsigned long>(warnings)),
               {std::to_string(warnings)}) +
          "\n";
  return text;
}

std::string format_failure(const SettingsReport& report) {
  if (report.readable) return std::string();
  return fill(platform::text("%1$s: error: %2$s"),
              {platform::shown_utf8(report.path), report.failure}) +
         "\n";
}

}  // namespace sashirok::settings_tool
