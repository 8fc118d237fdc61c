#include "platform/posix/posix_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dos_names.h"
#include "platform/memory/memory_console.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_test_support.h"

namespace sashirok::posix {
namespace {

namespace fs = std::filesystem;
using platform::ExecResult;

class PosixProcessTest : public ::testing::Test {
 protected:
  // An executable shell script in the test directory.
  void make_script(const std::string& name, const std::string& body) {
    directory_.make_file(name, "#!/bin/sh\n" + body);
    fs::permissions(directory_.root() / name, fs::perms::owner_all);
  }
  std::string path_of(const std::string& name) const { return (directory_.root() / name).string(); }
  std::string contents(const std::string& name) const { return directory_.contents(name); }

  TestDirectory directory_;
  memory::MemoryConsole console_;
  PosixProcess process_{console_};
};

TEST_F(PosixProcessTest, RunsTheProgramWithTheCommandTailAsItsOneArgument) {
  make_script("tool", "printf '%s|' \"$#\" \"$@\" \"$(pwd)\" \"$SJ_MARK\" > seen\n");
  ::setenv("SJ_MARK", "from the run", 1);
  const std::string tail = "/C fumenout  a>b | c; $HOME `x` \"q\"\r";
  EXPECT_TRUE(process_.execute(path_of("tool"), tail).ran);
  ::unsetenv("SJ_MARK");
  EXPECT_EQ(contents("seen"), "1|/C fumenout  a>b | c; $HOME `x` \"q\"|" +
                                  directory_.root().string() + "|from the run|");
  EXPECT_FALSE(fs::exists(directory_.root() / "b"));
}

TEST_F(PosixProcessTest, FindsTheProgramByHostPathElseByItsOldSystemName) {
  make_script("tool.sh", "echo ran > seen\n");
  struct Case {
    const char* what;
    std::string program;
    bool ran;
  } const cases[] = {
      {"absolute host path", path_of("tool.sh"), true},
      {"relative host path", "tool.sh", true},
      {"old-system name in another case", "TOOL.SH", true},
      {"old-system name with a backslash", ".\\Tool.sh", true},
      {"missing", "nothing.sh", false},
      {"the old default", "\\COMMAND.COM", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    fs::remove(directory_.root() / "seen");
    const ExecResult result = process_.execute(c.program, "/C x\r");
    EXPECT_EQ(result.ran, c.ran) << c.what;
    EXPECT_EQ(fs::exists(directory_.root() / "seen"), c.ran) << c.what;
    if (!c.ran) {
      EXPECT_EQ(result.error, dos::Error::file_not_found) << c.what;
    }
  }
}

TEST_F(PosixProcessTest, AProgramThatCannotStartIsFileNotFound) {
  directory_.make_file("plain", "not a program");  // no execute permission
  EXPECT_EQ(process_.execute(path_of("plain"), "/C x\r").error, dos::Error::file_not_found);
  EXPECT_EQ(process_.execute(directory_.root().string(), "/C x\r").error,
            dos::Error::file_not_found);
}

TEST_F(PosixProcessTest, IgnoresInterruptsWhileWaitingAndGivesThemToTheProgram) {
  struct sigaction found {};
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  ::sigaction(SIGINT, &by_default, &found);
  // The program interrupts the run, which goes on; then itself, which ends it.
  make_script("tool", "kill -INT $PPID\necho before > seen\nkill -INT $$\necho after >> seen\n");
  EXPECT_TRUE(process_.execute(path_of("tool"), "/C x\r").ran);
  EXPECT_EQ(contents("seen"), "before\n");
  struct sigaction now {};
  ::sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  ::sigaction(SIGINT, &found, nullptr);
}

TEST_F(PosixProcessTest, TheRunsFilesAreNotInheritedByTheProgram) {
  directory_.make_file("KI2.TXT", "");
  PosixFileServices files;
  platform::Handle handle = -1;
  std::string name;
  ASSERT_EQ(platform::resolve_name("KI2.TXT", files, name), platform::NameStatus::ok);
  ASSERT_TRUE(files.open(name, platform::Access::read, handle).done());
  // Redirecting from a descriptor that is not open fails.
  make_script("tool", "if (: <&" + std::to_string(handle) +
                          ") 2>/dev/null; then echo open; else echo closed; fi > seen\n"
                          "if (: <&1) 2>/dev/null; then echo open; fi >> seen\n");
  EXPECT_TRUE(process_.execute(path_of("tool"), "/C x\r").ran);
  EXPECT_EQ(contents("seen"), "closed\nopen\n");
  files.close(handle);
}

TEST(ControllingTerminal, OnlyTheProcesssOwnTerminalIsTheConsole) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave_name = ::ptsname(master);
  const int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  EXPECT_FALSE(is_controlling_terminal(slave));  // a terminal, but not this process's
  const int null = ::open("/dev/null", O_RDWR);
  EXPECT_FALSE(is_controlling_terminal(null));
  ::close(null);

  // A new session whose controlling terminal the slave becomes.
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int own = ::open(slave_name.c_str(), O_RDWR);
    ::_exit(own >= 0 && is_controlling_terminal(own) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(slave);
  ::close(master);
}

TEST(DefaultCommandProcessor, IsTheBundledCommandBesideTheRunningProgram) {
  const char* found = std::getenv("COMSPEC");
  const std::optional<std::string> saved = found ? std::optional<std::string>(found) : std::nullopt;
  ::unsetenv("COMSPEC");
  set_default_command_processor();
  const fs::path processor = std::getenv("COMSPEC");
  EXPECT_EQ(processor.filename(), "command");
  EXPECT_TRUE(fs::exists(processor.parent_path() / "sashirok_tests"));

  ::setenv("COMSPEC", "A:\\OWN.COM", 1);
  set_default_command_processor();
  EXPECT_STREQ(std::getenv("COMSPEC"), "A:\\OWN.COM");
  if (saved)
    ::setenv("COMSPEC", saved->c_str(), 1);
  else
    ::unsetenv("COMSPEC");
}

TEST(DefaultCommandProcessor, IsBesideTheProgramFirstThenAmongTheInstalledHelpers) {
  TestDirectory directory;
  const std::string root = directory.root().string();
  const std::string beside = root + "/bin/command";
  const std::string installed = root + "/bin/../libexec/sashirok/command";
  // Neither there: the name beside the program, for the report.
  EXPECT_EQ(bundled_command_processor(root + "/bin/sashirok"), beside);

  directory.make_file("libexec/sashirok/command", "#!/bin/sh\n");
  fs::create_directories(root + "/bin");
  EXPECT_EQ(bundled_command_processor(root + "/bin/sashirok"), beside) << "not executable";
  fs::permissions(root + "/libexec/sashirok/command", fs::perms::owner_all);
  EXPECT_EQ(bundled_command_processor(root + "/bin/sashirok"), installed);

  directory.make_file("bin/command", "#!/bin/sh\n");
  fs::permissions(beside, fs::perms::owner_all);
  EXPECT_EQ(bundled_command_processor(root + "/bin/sashirok"), beside);
}

}  // namespace
}  // namespace sashirok::posix
