#include "platform/device_names.h"

#include <array>
#include <string>

namespace sashirok::platform {

namespace {

// The superscript digits Windows takes after COM and LPT, in UTF-8.
constexpr std::array<std::string_view, 3> kSuperscripts = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};

// The base name as Windows compares it: up to the first dot (or a colon),
// without the blanks before it, ASCII letters in upper case.
std::string base_of(std::string_view component) {
  std::string_view base = component.substr(0, component.find_first_of(".:"));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper(base);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return upper;
}

bool is_device_base(std::string_view base, bool utf8) {
  static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  for (const std::string_view name : kNames)
    if (base == name) return true;
  if (base.size() < 4 || (!base.starts_with("COM") && !base.starts_with("LPT"))) return false;
  const std::string_view digit = base.substr(3);
  if (digit.size() == 1) return digit[0] >= '0' && digit[0] <= '9';
  if (!utf8) return false;
  for (const std::string_view superscript : kSuperscripts)
    if (digit == superscript) return true;
  return false;
}

}  // namespace

bool is_device_name_sjis(std::string_view component) {
  return is_device_base(base_of(component), false);
}

bool is_device_name_utf8(std::string_view component) {
  return is_device_base(base_of(component), true);
}

bool names_device_utf8(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  std::size_t start = 0;
  for (std::size_t at = 0; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '\\' && path[at] != '/') continue;
    if (is_device_name_utf8(path.substr(start, at - start))) return true;
    start = at + 1;
  }
  return false;
}

}  // namespace sashirok::platform
