#include "platform/device_names.h"

#include <gtest/gtest.h>

#include <string>

namespace sashirok::platform {
namespace {

TEST(DeviceNamesTest, TheNamesWindowsReserves) {
  struct Case {
    std::string name;
    bool device;
  };
  const Case cases[] = {
      // Each name, in any case, with any extension.
      {"CON", true},
      {"prn", true},
      {"Aux", true},
      {"nul", true},
      {"CONIN$", true},
      {"conout$", true},
      {"com0", true},
      {"COM1", true},
      {"com9", true},
      {"LPT0", true},
      {"lpt1", true},
      {"LPT9", true},
      {"aux.kif", true},
      {"COM1.TXT", true},
      {"nul.tar.gz", true},
      {"conin$.csa", true},
      // What Windows strips: blanks before the extension, dots and blanks
      // at the end, a colon.
      {"nul .txt", true},
      {"aux.", true},
      {"CON..", true},
      {"con. ", true},
      {"com1:", true},
      // Files.
      {"CLOCK$", false},
      {"clock$.kif", false},
      {"CONS", false},
      {"COM", false},
      {"COM10", false},
      {"LPT", false},
      {"LPTA", false},
      {"AUXX.KIF", false},
      {"XCON", false},
      {" CON", false},
      {"game1", false},
      {"", false},
      {".", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_device_name_sjis(c.name), c.device) << c.name;
    EXPECT_EQ(is_device_name_utf8(c.name), c.device) << c.name;
  }
}

TEST(DeviceNamesTest, SuperscriptDigitsInUtf8Only) {
  // ¹ ² ³ are C2 B9, C2 B2, C2 B3 in UTF-8; in Shift-JIS the same bytes are
  // two half-width katakana (ﾂｹ), which name no device.
  for (const std::string name : {"COM\xC2\xB9", "com\xC2\xB2.kif", "LPT\xC2\xB3", "lpt\xC2\xB9."}) {
    EXPECT_TRUE(is_device_name_utf8(name)) << name;
    EXPECT_FALSE(is_device_name_sjis(name)) << name;
  }
  // Other superscripts are not reserved.
  EXPECT_FALSE(is_device_name_utf8("COM\xE2\x81\xB4"));  // ⁴
}

// A path is refused when any of its components is a device, whichever
// separator stands before it, and a drive letter is no component.
TEST(DeviceNamesTest, APathNamesADeviceByAnyOfItsComponents) {
  struct Case {
    const char* path;
    bool device;
  } const cases[] = {
      {"records\\game1.kif", false},
      {"records\\con.kif", true},
      {"aux\\game1.kif", true},
      {"D:/kifu/nul", true},
      {"C:com1", true},
      {"C:\\kifu\\console.kif", false},
      {"", false},
      {"a\\\\b", false},
      {"kifu/prn.", true},
  };
  for (const Case& c : cases) EXPECT_EQ(names_device_utf8(c.path), c.device) << c.path;
}

}  // namespace
}  // namespace sashirok::platform
