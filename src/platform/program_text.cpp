#include "platform/program_text.h"

#include <vector>

namespace sashirok::platform {

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  const std::vector<std::string_view> given(values);
  std::string out;
  std::size_t next = 0;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    if (pattern[at] != '%' || at + 1 == pattern.size()) {
      out += pattern[at];
      continue;
    }
    if (pattern[at + 1] == '%') {
      out += '%';
      ++at;
      continue;
    }
    if (pattern[at + 1] == 's') {
      if (next < given.size()) {
        out.append(given[next++]);
        ++at;
        continue;
      }
    } else if (pattern[at + 1] >= '1' && pattern[at + 1] <= '9' && at + 3 < pattern.size() &&
               pattern[at + 2] == '$' && pattern[at + 3] == 's') {
      const std::size_t index = static_cast<std::size_t>(pattern[at + 1] - '1');
      if (index < given.size()) {
        out.append(given[index]);
        at += 3;
        continue;
      }
    }
    out += '%';
  }
  return out;
}

std::string version_text(std::string_view program, std::string_view version) {
  return std::string(program) + " (sashirok) " + std::string(version) +
         "\n"
         "Copyright (C) 2026 The sashirok authors.\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace sashirok::platform
