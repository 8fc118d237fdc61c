#include "conversion/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/memory_run_test_support.h"

namespace sashirok {

// Found by the test framework beside the type, for messages that name each
// directory.
void PrintTo(const Settings& d, std::ostream* out) {
  *out << testing::PrintToString(d.system_directory) << ", "
       << testing::PrintToString(d.record_directory) << ", "
       << testing::PrintToString(d.ki2_directory);
}

namespace {

using namespace std::string_literals;
using test::MemoryRun;
using test::raises_run_failure;

const std::string kColon = "\x81\x46";           // ：
const std::string kKifu = "\x8A\xFB\x95\x88";    // 棋譜
const std::string kFullWidthSpace = "\x81\x40";  // 　
const std::string kSystemKey = "QZSYSTEMDIR" + kColon;
const std::string kRecordKey = "QZ\x82\x51" + kKifu + "DIR" + kColon;  // ２ is 82 51
const std::string kKi2Key = "KI2" + kKifu + "DIR " + kColon;
constexpr char kSettingsPath[] = "C:\\SASHIROK.ENV";

// ---- read a line -----------------------------------------------------------

std::vector<std::string> lines_of(const std::string& file) {
  MemoryRun sim;
  sim.files.put_file("C:\\LINES.TXT", file);
  sim.run.channels.open_channel("LINES.TXT", 1, Direction::input, Step::open_settings);
  std::vector<std::string> lines;
  while (!sim.run.channels.at_end(1, Step::test_settings_end))
    lines.push_back(read_line(sim.run, 1, Step::read_settings_line));
  return lines;
}

TEST(ReadLine, LineEndsAndDroppedBytes) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "ab\r\ncd", {"ab", "cd"}},
      {"CR alone", "ab\rcd\r", {"ab", "cd"}},
      {"LF alone stays in the line", "ab\ncd\n", {"ab\ncd\n"}},
      {"a CR right after an added LF stays", "ab\n\rcd\r\n", {"ab\n\rcd"}},
      {"only one CR after the LF stays", "ab\n\r\rcd", {"ab\n\r", "cd"}},
      {"a NUL between LF and CR", "ab\n\0\rcd"s, {"ab\n", "cd"}},
      {"NUL dropped", "\0a\0b\0\r\n"s, {"ab"}},
      {"a byte after CR begins the next line", "ab\r\r\n", {"ab", ""}},
      {"CR before the end consumes nothing more", "ab\r\x1A\r\n", {"ab"}},
      {"Ctrl-Z ends the line and the file",
       "ab\x1A"
       "cd\r\n",
       {"ab"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"no line end at the end", "ab", {"ab"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_of(c.file), c.lines) << c.what;
}

TEST(ReadLine, Failures) {
  MemoryRun sim(100);
  sim.files.put_file("C:\\L.TXT", std::string(100, 'a') + "\r\n" + std::string(101, 'b'));
  sim.run.channels.open_channel("L.TXT", 1, Direction::input, Step::open_settings);
  EXPECT_EQ(read_line(sim.run, 1, Step::read_settings_line), std::string(100, 'a'));
  EXPECT_TRUE(raises_run_failure([&] { read_line(sim.run, 1, Step::read_settings_line); },
                                 ErrorNumber::out_of_string_space, Step::read_settings_line));
  EXPECT_TRUE(raises_run_failure([&] { read_line(sim.run, 1, Step::read_settings_line); },
                                 ErrorNumber::input_past_end, Step::read_settings_line));
}

TEST(ReadLine, ALineOf32767BytesIsTooLong) {
  MemoryRun sim;
  sim.files.put_file("C:\\L.TXT",
                     std::string(32766, 'a') + "\r\n" + std::string(32767, 'b') + "\r\n");
  sim.run.channels.open_channel("L.TXT", 1, Direction::input, Step::open_settings);
  EXPECT_EQ(read_line(sim.run, 1, Step::take_settings_fields).size(), 32766u);
  EXPECT_TRUE(raises_run_failure([&] { read_line(sim.run, 1, Step::take_settings_fields); },
                                 ErrorNumber::illegal_argument, Step::take_settings_fields));
}

// A dropped NUL is still a byte of the line: a file of nothing but NULs (a
// settings file linked to /dev/zero) ends with the over-long line, not never.
TEST(ReadLine, NulBytesCountTowardsTheLimit) {
  for (const std::string& line : {std::string(32767, '\0'), std::string(32766, '\0') + "a"}) {
    MemoryRun sim;
    sim.files.put_file("C:\\L.TXT", line + "\r\n");
    sim.run.channels.open_channel("L.TXT", 1, Direction::input, Step::open_settings);
    EXPECT_TRUE(raises_run_failure([&] { read_line(sim.run, 1, Step::read_settings_line); },
                                   ErrorNumber::illegal_argument, Step::read_settings_line));
  }
  MemoryRun sim;
  sim.files.put_file("C:\\L.TXT", std::string(32765, '\0') + "a\r\n");
  sim.run.channels.open_channel("L.TXT", 1, Direction::input, Step::open_settings);
  EXPECT_EQ(read_line(sim.run, 1, Step::read_settings_line), "a");
}

// ---- blank trims -------------------------------------------------------------

TEST(BlankTrims, SpacesAndFullWidthSpacesOnly) {
  struct Case {
    std::string text, leading, trailing;
  };
  const Case cases[] = {
      {"", "", ""},
      {"  a b  ", "a b  ", "  a b"},
      {"\x81\x40 \x81\x40"
       "a"
       "\x81\x40 ",
       "a\x81\x40 ",
       "\x81\x40 \x81\x40"
       "a"},
      {"\ta\t", "\ta\t", "\ta\t"},
      {" \x81\x40 ", "", ""},
      // A pair counts only when both bytes lie inside the string.
      {"\x81", "\x81", "\x81"},
      {"\x40", "\x40", "\x40"},
      // The trailing pair is told by its two bytes alone: here the 81 is the
      // second byte of the character 81 81.
      {"a\x81\x81\x40", "a\x81\x81\x40", "a\x81"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_leading_blanks(c.text), c.leading) << testing::PrintToString(c.text);
    EXPECT_EQ(trim_trailing_blanks(c.text), c.trailing) << testing::PrintToString(c.text);
  }
}

// ---- read settings -----------------------------------------------------------

using Directories = Settings;

// The directories start out with values of their own, to show which are replaced.
const Settings kFormer{"was-sys", "was-rec", "was-ki2"};

Settings read_from(const std::string& file) {
  MemoryRun sim;
  sim.files.put_file(kSettingsPath, file);
  const Settings d = read_settings(sim.run, kFormer);
  EXPECT_EQ(sim.run.channels.open_count(), 0);
  return d;
}

TEST(ReadSettings, Contents) {
  struct Case {
    const char* what;
    std::string file;
    Directories expected;
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"the example file",
       kSystemKey + "A:\\SYS\\\r\n" + kRecordKey + "  A:\\REC\\\r\n" + kKi2Key + "B:\\KI2\\" +
           std::string(23, ' ') + "a remark of any length\r\n",
       {"A:\\SYS\\", "A:\\REC\\", "B:\\KI2\\"}},
      {"empty file", "", kFormer},
      {"Ctrl-Z first", "\x1A" + kSystemKey + "A:\\\r\n", kFormer},
      {"Ctrl-Z inside a line ends the file",
       kSystemKey +
           "A:\\X\\\x1A"
           "Y\r\n" +
           kRecordKey + "R\\\r\n",
       {"A:\\X\\", "was-rec", "was-ki2"}},
      {"a key alone, and a key with blanks, empty the directory",
       kSystemKey + "A:\\\r\n" + kSystemKey + "\r\n" + kKi2Key + "  " + kFullWidthSpace + "\r\n",
       {"", "was-rec", ""}},
      {"the last line wins",
       kRecordKey + "A:\\\r\n" + kRecordKey + "B:\\\r\n",
       {"was-sys", "B:\\", "was-ki2"}},
      {"keys that must not match",
       "qzsystemdir" + kColon + "A:\\\r\n"                 // lower case
           + "QZSYSTEMDIR:A:\\\r\n"                        // ASCII colon
           + "KI2" + kKifu + "DIR" + kColon + " A:\\\r\n"  // no space before the colon
           + " " + kRecordKey + "A:\\\r\n"                 // indented
           + "QZ2" + kKifu + "DIR" + kColon + "A:\\\r\n"   // half-width digit
           + "QZSYSTEMDIR\x81\r\n",                        // 12 bytes
       kFormer},
      {"blanks trimmed, a full-width space included",
       kKi2Key + "  A:\\KI2\\" + kFullWidthSpace + "\r\n",
       {"was-sys", "was-rec", "A:\\KI2\\"}},
      {"a tab stays at the front", kKi2Key + "\tA:\\\r\n", {"was-sys", "was-rec", "\tA:\\"}},
      {"35 bytes keep their first 30",
       kSystemKey + std::string(30, 'v') + "WXYZW\r\n",
       {std::string(30, 'v'), "was-rec", "was-ki2"}},
      {"text in the field stays, from column 44 on it never does",
       kSystemKey + "A:\\ X" + std::string(25, ' ') + "remark\r\n",
       {"A:\\ X", "was-rec", "was-ki2"}},
      {"a lead byte in column 43 ends the value alone",
       kSystemKey + std::string(29, 'v') +
           "\x8A\xFB"
           "\r\n",
       {std::string(29, 'v') + "\x8A", "was-rec", "was-ki2"}},
      {"LF-only lines are one line",
       kSystemKey + "A:\\S\\\n" + kRecordKey + "B:\\\n",
       {"A:\\S\\\n" + kRecordKey + "B:\\\n", "was-rec", "was-ki2"}},
      {"CR-only lines",
       kSystemKey + "A:\\\r" + kRecordKey + "B:\\\r" + kKi2Key + "C:\\",
       {"A:\\", "B:\\", "C:\\"}},
      {"the last line without CR",
       kRecordKey + "A:\\\r\n" + kRecordKey + "B:\\",
       {"was-sys", "B:\\", "was-ki2"}},
      {"a NUL before the key",
       nul + kKi2Key + nul + "A:\\" + nul + "\r\n",
       {"was-sys", "was-rec", "A:\\"}},
      {"lines without keys, empty lines",
       "\r\n# note\r\n\r\n" + kKi2Key + "K:\\\r\n\r\n",
       {"was-sys", "was-rec", "K:\\"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_from(c.file), c.expected) << c.what;
}

TEST(ReadSettings, Failures) {
  {
    MemoryRun sim;
    EXPECT_TRUE(raises_run_failure([&] { read_settings(sim.run); },
                                   ErrorNumber::file_not_found, Step::open_settings));
  }
  {
    MemoryRun sim(40);
    sim.files.put_file(kSettingsPath, kSystemKey + "A:\\\r\n" + std::string(41, ' '));
    EXPECT_TRUE(raises_run_failure([&] { read_settings(sim.run); },
                                   ErrorNumber::out_of_string_space, Step::read_settings_line));
  }
  {
    MemoryRun sim;
    sim.files.put_file(kSettingsPath, kSystemKey + "A:\\\r\n");
    sim.files.fail(memory::Op::read, 1, memory::Fault::sharing_violation());
    EXPECT_TRUE(raises_run_failure([&] { read_settings(sim.run); },
                                   ErrorNumber::permission_denied, Step::test_settings_end));
  }
  {
    // The second block is read while the first line is gathered.
    MemoryRun sim;
    sim.files.put_file(kSettingsPath, kSystemKey + std::string(600, ' ') + "\r\n");
    sim.files.fail(memory::Op::read, 2, memory::Fault::access_denied());
    EXPECT_TRUE(raises_run_failure([&] { read_settings(sim.run); },
                                   ErrorNumber::path_access_error, Step::read_settings_line));
  }
}

}  // namespace
}  // namespace sashirok
