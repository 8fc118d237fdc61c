#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "run/run.h"
#include "run/step.h"

// The settings file "sashirok.env": three directories in fixed byte columns.
namespace sashirok {

// The three directories the settings file gives the run.
struct Settings {
  std::string system_directory;
  std::string record_directory;
  std::string ki2_directory;
  bool operator==(const Settings&) const = default;
};

// Reads the settings file on channel 1 (opened and closed here): `former`
// with each directory replaced by the trimmed value of the last line
// carrying its key; a directory whose key is on no line keeps its value,
// which at the start of a run is empty.
Settings read_settings(Run& run, Settings former = {});

// The setting one line of the settings file carries: the key in its bytes
// 1-13 and the trimmed value of its bytes 14-43.
enum class SettingsKey : std::uint8_t { none, system_directory, record_directory, ki2_directory };
struct SettingsLine {
  SettingsKey key = SettingsKey::none;
  std::string value;
};
SettingsLine take_settings_fields(Run& run, std::string_view line);
// The 13 bytes of `key` (none: empty), for writing a settings file.
std::string_view settings_key_text(SettingsKey key);
// The name the run opens, in its working directory.
std::string_view settings_file_name();

// The next line of input channel `channel`: NUL bytes dropped, ended by CR
// (with the LF after it) or by the end; an LF and a CR right after it stay in
// the line. At the end already: 62; 32,767 bytes or more: 5; more than the
// string storage holds: 14.
std::string read_line(Run& run, int channel, Step step);

// Blanks are 0x20 and the full-width space 81 40; no other byte is one.
std::string trim_leading_blanks(std::string_view text);
std::string trim_trailing_blanks(std::string_view text);

}  // namespace sashirok
