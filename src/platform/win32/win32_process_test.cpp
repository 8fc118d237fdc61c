#include "platform/win32/win32_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/memory/memory_console.h"
#include "platform/win32/win32_test_support.h"

namespace sashirok::win32 {
namespace {

namespace fs = std::filesystem;

// The command processor as the run finds it, and the probe tool beside the
// test program, copied into the test directory as PROBE.EXE.
class Win32ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    fs::copy_file(fs::path(self).parent_path() / "argument_probe.exe", world_.root() / "PROBE.EXE");
    for (const std::string& entry : process_.environment())
      if (entry.starts_with("COMSPEC=")) comspec_ = entry.substr(8);
    ASSERT_FALSE(comspec_.empty());
  }
  platform::ExecResult run(const std::string& text) {
    return process_.execute(comspec_, "/C " + text + "\r");
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(world_.root()))
      names.push_back(fs::relative(entry.path(), world_.root()).generic_string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TestDirectory world_;
  memory::MemoryConsole console_;
  Win32Process process_{console_};
  std::string comspec_;
};

// Each name reaches the tool exactly as written and starts nothing else: no
// file is made, whatever cmd.exe would have done with the text.
TEST_F(Win32ProcessTest, TheRecordNameReachesTheToolVerbatim) {
  const struct {
    const char* name;
    bool through_processor;
  } cases[] = {
      {"g123", true},      {"\x8A\xFB\x95\x88", true},  // 棋譜
      {"\x83\x5C", true},                               // ソ, whose second byte is a backslash
      {"g&echo x", false}, {"g&type nul>stray", false}, {"g|x", false},     {"g>x", false},
      {"g^x", false},      {"%PATH%", false},           {"!x!", false},     {"(x)", false},
      {"\"", false},       {"a\"b c\"d", false},        {"a;b,c=d", false}, {"*?", false},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("PROBE records\\") + c.name;
    EXPECT_EQ(processor_would_act_on(text), !c.through_processor) << c.name;
    ASSERT_TRUE(run(text).ran) << c.name;
    EXPECT_EQ(world_.contents("PROBE.TXT"), std::string("records\\") + c.name) << c.name;
    EXPECT_EQ(entries(), (std::vector<std::string>{"PROBE.EXE", "PROBE.TXT"})) << c.name;
    fs::remove(world_.root() / "PROBE.TXT");
  }
}

TEST_F(Win32ProcessTest, DeletesTheOneFileNamed) {
  world_.make_file("records/g1.txt", "listing");
  world_.make_file("records/a b.txt", "blank");
  world_.make_file("records/a", "a");
  world_.make_file("b.txt", "b");
  world_.make_file("records/x&y.txt", "amp");
  // Through cmd.exe /C del; then, where cmd.exe's del would take blanks or
  // & for separators, deleted without it.
  for (const char* name : {"RECORDS\\G1.TXT", "records\\a b.txt", "records\\X&Y.TXT"})
    EXPECT_TRUE(run(std::string("del ") + name).ran) << name;
  EXPECT_EQ(entries(), (std::vector<std::string>{"PROBE.EXE", "b.txt", "records", "records/a"}));
}

TEST_F(Win32ProcessTest, ExitStatusIsNotTheRunsAndAMissingToolIsNotFound) {
  // The probe ends with exit status 7: the command ran all the same.
  EXPECT_TRUE(run("PROBE g").ran);
  EXPECT_TRUE(world_.exists("PROBE.TXT"));
  const platform::ExecResult missing = run("NOSUCH records\\g&x");
  EXPECT_FALSE(missing.ran);
  EXPECT_EQ(missing.error, dos::Error::file_not_found);
  EXPECT_FALSE(process_.execute("C:\\NOSUCH\\CMD.EXE", "/C PROBE g\r").ran);
}

}  // namespace
}  // namespace sashirok::win32
