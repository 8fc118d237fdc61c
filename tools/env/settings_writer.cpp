#include "settings_writer.h"

#include <cstddef>

#include "encoding/shift_jis.h"

namespace sashirok::settings_tool {

namespace {

constexpr std::size_t kValueWidth = 30;
constexpr std::string_view kLineEnd = "\r\n";

// The last character of `text` is a separator of its own, not the second
// byte of a double-byte character such as ソ (83 5C).
bool ends_with_separator(std::string_view text) {
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size(); i += shift_jis::width_at(text, i)) last = i;
  return !text.empty() && last == text.size() - 1 && (text.back() == '/' || text.back() == '\\');
}

bool is_blank_at(std::string_view text, std::size_t at) {
  return text[at] == ' ' || shift_jis::is_full_width_space(text, at);
}

}  // namespace

std::optional<std::string> settings_value(std::string_view directory) {
  std::string value(directory);
  if (value.empty()) return value;  // the working directory
  for (const char byte : value)
    if (static_cast<unsigned char>(byte) < 0x20 || byte == '\x7F') return std::nullopt;
  if (is_blank_at(value, 0)) return std::nullopt;
  if (value.back() == ' ' || (value.size() >= 2 && value.ends_with("\x81\x40")))
    return std::nullopt;
  if (!ends_with_separator(value)) value.push_back('/');
  if (value.size() > kValueWidth) return std::nullopt;
  return value;
}

std::string settings_file_bytes(std::string_view system_directory,
                                std::string_view record_directory, std::string_view ki2_directory) {
  std::string bytes;
  const auto line = [&bytes](SettingsKey key, std::string_view value) {
    bytes.append(settings_key_text(key)).append(value).append(kLineEnd);
  };
  line(SettingsKey::system_directory, system_directory);
  line(SettingsKey::record_directory, record_directory);
  line(SettingsKey::ki2_directory, ki2_directory);
  return bytes;
}

}  // namespace sashirok::settings_tool
