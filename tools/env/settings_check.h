#pragma once
#include <array>
#include <string>
#include <vector>

#include "conversion/settings.h"

// The settings file as sashirok reads it: the system's own reader over the
// POSIX file services, line by line, with a warning for each trap that makes
// a file read as something other than what its writer meant.
namespace sashirok::settings_tool {

// Texts here are UTF-8, for people; values and line bytes stay Shift-JIS.
struct LineReport {
  int number = 0;  // from 1, as the reader delivers lines
  std::string bytes;
  SettingsLine setting;
  std::vector<std::string> warnings;
};

struct DirectoryReport {
  SettingsKey key = SettingsKey::none;
  bool set = false;  // some line carries its key
  std::string value;
  std::string found;  // UTF-8: where it is on the host, when it is there
  std::vector<std::string> warnings;
};

struct SettingsReport {
  std::string path;
  bool readable = false;
  std::string failure;  // why sashirok could not read it
  std::vector<LineReport> lines;
  std::vector<std::string> file_warnings;
  std::array<DirectoryReport, 3> directories;  // system, record, KI2

  int warning_count() const;
};

// Checks the settings file at host path `path`. Its directories are judged
// from the file's own directory, where sashirok runs when it reads the file.
SettingsReport check_settings(const std::string& path);

// The report as lines of text (UTF-8), a warning under the line it is
// about: the result of a check, for standard output. A file that could not
// be read has no report but the warnings about it, if any. What came from
// outside (the file's name, its lines, host paths) is shown with control
// bytes and bytes that are no character escaped.
std::string format_report(const SettingsReport& report);
// Why the file could not be checked ("FILE: error: WHY"), for standard
// error; empty when it was read.
std::string format_failure(const SettingsReport& report);

}  // namespace sashirok::settings_tool
