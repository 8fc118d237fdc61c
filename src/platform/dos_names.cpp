#include "platform/dos_names.h"

#include <cstring>
#include <vector>

#include "encoding/shift_jis.h"

namespace sashirok::platform {

namespace {

constexpr std::size_t kBaseBytes = 8;
constexpr std::size_t kExtensionBytes = 3;

bool is_separator(unsigned char byte) { return byte == '\\' || byte == '/'; }

bool is_forbidden(unsigned char byte) {
  return byte < 0x20 || std::strchr("*?\"+,:;<=>[]|", byte) != nullptr;
}

bool is_ascii_letter(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

char upper(unsigned char byte) {
  return static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
}

}  // namespace

std::vector<std::string_view> split_components(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t width = shift_jis::width_at(text, at);
    if (width == 1 && is_separator(static_cast<unsigned char>(text[at]))) {
      parts.push_back(text.substr(start, at - start));
      start = at + 1;
    }
    at += width;
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::optional<std::string> dos_component(std::string_view component) {
  if (component.empty() || component[0] == '.') return std::nullopt;
  std::string form;
  bool in_extension = false;
  bool extension_full = false;
  std::size_t base = 0;
  std::size_t extension = 0;
  for (std::size_t at = 0; at < component.size();) {
    const std::size_t width = shift_jis::width_at(component, at);
    const auto first = static_cast<unsigned char>(component[at]);
    std::string character;
    if (width == 1) {
      if (is_forbidden(first) || is_separator(first)) return std::nullopt;
      if (first == '.') {
        // A second dot, whether typed or put in front of a ninth byte.
        if (in_extension) return std::nullopt;
        in_extension = true;
        at += 1;
        continue;
      }
      character = std::string(1, upper(first));
    } else {
      character = std::string(component.substr(at, 2));
    }
    at += width;
    if (!in_extension && base + width > kBaseBytes) in_extension = true;
    if (!in_extension) {
      form += character;
      base += width;
    } else if (!extension_full && extension + width <= kExtensionBytes) {
      if (extension == 0) form += '.';
      form += character;
      extension += width;
    } else {
      extension_full = true;
    }
  }
  return form;
}

std::string upper_case(std::string_view name) {
  std::string text(name);
  for (std::size_t at = 0; at < text.size(); at += shift_jis::width_at(text, at))
    text[at] = upper(static_cast<unsigned char>(text[at]));
  return text;
}

bool is_dos_name(std::string_view name) {
  const std::optional<std::string> form = dos_component(name);
  return form && *form == upper_case(name);
}

NameStatus resolve_name(std::string_view name, NameContext& context, std::string& resolved) {
  char drive;
  std::string_view rest = name;
  if (name.size() >= 2 && is_ascii_letter(static_cast<unsigned char>(name[0])) && name[1] == ':') {
    drive = upper(static_cast<unsigned char>(name[0]));
    rest = name.substr(2);
  } else {
    drive = context.current_drive();
  }

  std::vector<std::string> parts;
  if (rest.empty() || !is_separator(static_cast<unsigned char>(rest[0]))) {
    std::string current;
    const FileResult result = context.current_directory(drive, current);
    if (result.kind == FileResult::Kind::refused &&
        result.error() == dos::Error::too_many_open_files)
      return NameStatus::too_many_open_files;
    if (!result.done()) return NameStatus::no_current_directory;
    for (std::string_view part : split_components(current))
      if (!part.empty()) parts.emplace_back(part);
  }
  for (std::string_view part : split_components(rest)) {
    // Repeated separators stand for one, as on the host.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return NameStatus::bad_name;
      parts.pop_back();
      continue;
    }
    std::optional<std::string> form = dos_component(part);
    if (!form) return NameStatus::bad_name;
    parts.push_back(std::move(*form));
  }

  resolved.assign(1, drive);
  resolved += ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) resolved += '\\';
    resolved += parts[i];
  }
  return resolved.size() > kMaxResolvedName ? NameStatus::bad_name : NameStatus::ok;
}

}  // namespace sashirok::platform
