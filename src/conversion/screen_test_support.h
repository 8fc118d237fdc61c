#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/host_text.h"
#include "platform/memory/memory_console.h"

// What the console-entry tests share: Shift-JIS shown readably in failure
// messages, and the check of one screen line's bytes.
namespace sashirok::test {

// UTF-8 for a reader, control bytes as \xNN.
inline std::string readable(std::string_view sjis) {
  std::string text;
  for (const char c : platform::sjis_to_utf8(sjis)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    } else {
      text += c;
    }
  }
  return text;
}

// Success when line `line` of the screen holds `expected` (Shift-JIS bytes,
// trailing blanks dropped).
inline ::testing::AssertionResult screen_line_is(const memory::MemoryConsole& console, int line,
                                                 std::string_view expected) {
  const std::string bytes = console.screen().line_bytes(line);
  if (bytes == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "line " << line << " shows \"" << readable(bytes)
                                       << "\", expected \"" << readable(expected) << "\"";
}

}  // namespace sashirok::test
