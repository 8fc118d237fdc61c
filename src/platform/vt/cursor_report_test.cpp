#include "platform/vt/cursor_report.h"

#include <gtest/gtest.h>

#include <string_view>

namespace sashirok::vt {
namespace {

CursorReport::Status feed(CursorReport& report, std::string_view bytes) {
  for (char byte : bytes) report.add(byte);
  return report.status();
}

TEST(CursorReport, FindsTheAnswerAmongTypedKeys) {
  struct Case {
    std::string_view input;
    int line, column;
    std::string_view keys;
  };
  const Case cases[] = {
      {"\x1b[12;40R", 12, 40, ""},
      {"\x1b[;R", 1, 1, ""},
      {"\x1b[0;0R", 1, 1, ""},
      {"ab\x1b[A\x1b[5;1R", 5, 1, "ab\x1b[A"},
      {"\x1b[1;\x1b\x1b[2;3R", 2, 3, "\x1b[1;\x1b"},
      {"\x1b[99999999999999999999;4294967297R", 9999, 9999, ""},
      {"\x1b[24;1Rxy", 24, 1, "xy"},
  };
  for (const Case& c : cases) {
    CursorReport report(0);
    EXPECT_EQ(feed(report, c.input), CursorReport::Status::found) << c.input;
    EXPECT_EQ(report.line(), c.line) << c.input;
    EXPECT_EQ(report.column(), c.column) << c.input;
    EXPECT_EQ(report.keys(), c.keys) << c.input;
  }
}

TEST(CursorReport, TimesOutKeepingEveryKey) {
  CursorReport report(1000);
  EXPECT_EQ(report.remaining_ms(1000), kCursorReportTimeout_ms);
  EXPECT_EQ(feed(report, "q\x1b[3;"), CursorReport::Status::waiting);
  EXPECT_EQ(report.tick(1000 + kCursorReportTimeout_ms - 1), CursorReport::Status::waiting);
  EXPECT_EQ(report.remaining_ms(1000 + kCursorReportTimeout_ms - 1), 1);
  EXPECT_EQ(report.tick(1000 + kCursorReportTimeout_ms), CursorReport::Status::timed_out);
  EXPECT_EQ(report.remaining_ms(5000), 0);
  report.add('4');
  EXPECT_EQ(report.keys(), "q\x1b[3;4");
}

}  // namespace
}  // namespace sashirok::vt
