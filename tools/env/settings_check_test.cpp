#include "settings_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host_file.h"
#include "platform/posix/posix_test_support.h"
#include "settings_writer.h"

namespace sashirok::settings_tool {
namespace {

namespace fs = std::filesystem;

// The keys, Shift-JIS: QZSYSTEMDIR：, QZ２棋譜DIR：, KI2棋譜DIR ：
const std::string kSys = "QZSYSTEMDIR\x81\x46";
const std::string kRec =
    "QZ\x82\x51\x8A\xFB\x95\x88"
    "DIR\x81\x46";
const std::string kKi2 =
    "KI2\x8A\xFB\x95\x88"
    "DIR \x81\x46";
// The same keys in UTF-8.
const std::string kSysUtf8 = "QZSYSTEMDIR\xEF\xBC\x9A";
const std::string kRecUtf8 =
    "QZ\xEF\xBC\x92\xE6\xA3\x8B\xE8\xAD\x9C"
    "DIR\xEF\xBC\x9A";

// A world where sys/ holds a host tool and rec/ and ki2/ exist.
class SettingsCheck : public ::testing::Test {
 protected:
  SettingsCheck() {
    world_.make_file("sys/fumenout", "#!/bin/sh\n");
    fs::permissions(world_.root() / "sys/fumenout", fs::perms::owner_all);
    fs::create_directories(world_.root() / "rec");
    fs::create_directories(world_.root() / "ki2");
  }
  SettingsReport check(const std::string& bytes) {
    world_.make_file("sashirok.env", bytes);
    return check_settings((world_.root() / "sashirok.env").string());
  }
  static std::vector<std::string> warnings(const SettingsReport& report) {
    std::vector<std::string> all = report.file_warnings;
    if (!report.readable) all.push_back(report.failure);
    for (const LineReport& line : report.lines)
      all.insert(all.end(), line.warnings.begin(), line.warnings.end());
    for (const DirectoryReport& directory : report.directories)
      all.insert(all.end(), directory.warnings.begin(), directory.warnings.end());
    return all;
  }

  posix::TestDirectory world_;
};

TEST_F(SettingsCheck, AGoodFileSetsEachDirectoryWithoutAWarning) {
  const SettingsReport report = check(kSys + "sys/\r\n" + kRec + "  rec/\r\n" + kKi2 + "ki2/" +
                                      std::string(26, ' ') + "a remark from byte 44\r\n");
  EXPECT_EQ(report.warning_count(), 0) << format_report(report);
  ASSERT_EQ(report.lines.size(), 3u);
  EXPECT_EQ(report.directories[0].value, "sys/");
  EXPECT_EQ(report.directories[1].value, "rec/");
  EXPECT_EQ(report.directories[2].value, "ki2/");
  EXPECT_EQ(report.directories[2].found, (world_.root() / "ki2").string());
}

TEST_F(SettingsCheck, FlagsEachTrap) {
  const std::string good = kSys + "sys/\r\n" + kRec + "rec/\r\n" + kKi2 + "ki2/\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"LF line ends", kSys + "sys/\n" + kRec + "rec/\n" + kKi2 + "ki2/\n", "LF alone"},
      {"UTF-8", kSysUtf8 + "sys/\r\n" + kRecUtf8 + "rec/\r\n" + kKi2 + "ki2/\r\n",
       "written in UTF-8"},
      {"a byte order mark", "\xEF\xBB\xBF" + good, "byte order mark (Notepad's"},
      {"UTF-8 with a byte order mark",
       "\xEF\xBB\xBF" + kSysUtf8 + "sys/\r\n" + kRecUtf8 + "rec/\r\n" + kKi2 + "ki2/\r\n",
       "UTF-8 with a byte order mark (Notepad's \"UTF-8 with BOM\")"},
      {"UTF-16", std::string("\xFF\xFEQ\0Z\0", 6) + "\r\0\n\0", "written in UTF-16"},
      {"a value of 35 bytes",
       kSys + "sys/\r\n" + kRec + "rec/\r\n" + kKi2 + "ki2/" + std::string(31, 'x') + "\r\n",
       "runs past byte 43"},
      {"a character split at byte 43",
       kSys + "sys/\r\n" + kRec + "rec/\r\n" + kKi2 + "ki2/" + std::string(25, ' ') +
           "\x82\xA0\r\n",
       "runs past byte 43"},
      {"a remark inside bytes 14-43",
       kSys + "sys/\r\n" + kRec + "rec/\r\n" + kKi2 + "ki2/  \x92\x8D\x8E\xDF\r\n",
       "a remark inside them"},
      {"a directory that does not exist",
       kSys + "sys/\r\n" + kRec + "nosuch/\r\n" + kKi2 + "ki2/\r\n", "\"nosuch/\" does not exist"},
      {"a directory with no 8.3 form",
       kSys + "sys/\r\n" + kRec + "rec/\r\n" + kKi2 + ".hidden/\r\n",
       "\".hidden\" has no 8.3 form"},
      {"no final separator", kSys + "sys/\r\n" + kRec + "rec\r\n" + kKi2 + "ki2/\r\n",
       "does not end with /"},
      {"a key not at byte 1", kSys + "sys/\r\n " + kRec + "rec/\r\n" + kKi2 + "ki2/\r\n",
       "not at byte 1"},
      {"a key missing", kSys + "sys/\r\n" + kKi2 + "ki2/\r\n", "no line sets it"},
      {"no host tool", kSys + "rec/\r\n" + kRec + "rec/\r\n" + kKi2 + "ki2/\r\n",
       "no program fumenout"},
      {"a blank in the system directory",
       kSys + "my sys/\r\n" + kRec + "rec/\r\n" + kKi2 + "ki2/\r\n",
       "splits the command at blanks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "a blank in the system directory")
      world_.make_file("my sys/fumenout", "#!/bin/sh\n");
    const SettingsReport report = check(c.bytes);
    const std::vector<std::string> found = warnings(report);
    bool flagged = false;
    for (const std::string& warning : found)
      flagged |= warning.find(c.warning) != std::string::npos;
    EXPECT_TRUE(flagged) << format_report(report);
  }
}

// Notepad's defaults, each named in its words once, with the ways out.
TEST_F(SettingsCheck, NamesAnEditorsEncodingAndLineEndsAndHowToFixThem) {
  const std::string utf8 = kSysUtf8 + "sys/\r\n" + kRecUtf8 + "rec/\r\n" + kKi2 + "ki2/\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> words;  // of its one file warning
  };
  const std::vector<Case> cases = {
      {"UTF-8", utf8, {"Notepad's \"UTF-8\"", "save it as ANSI", "CR LF", "'sashirok-env write'"}},
      {"UTF-8 with a byte order mark",
       "\xEF\xBB\xBF" + utf8,
       {"\"UTF-8 with BOM\"", "save it as ANSI", "'sashirok-env write'"}},
      {"LF",
       kSys + "sys/\n" + kRec + "rec/\n" + kKi2 + "ki2/\n",
       {"LF alone", "CR LF", "'sashirok-env write'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingsReport report = check(c.bytes);
    ASSERT_EQ(report.file_warnings.size(), 1u) << format_report(report);
    for (const std::string& word : c.words)
      EXPECT_NE(report.file_warnings[0].find(word), std::string::npos) << report.file_warnings[0];
  }
}

TEST_F(SettingsCheck, ReadsAsTheSystemReadsLinesEndedByLfAlone) {
  const SettingsReport report = check(kSys + "sys/\n" + kRec + "rec/\n");
  ASSERT_EQ(report.lines.size(), 1u);
  // The value field runs on across the LF.
  EXPECT_EQ(report.directories[0].value, "sys/\n" + kRec + "rec/\n");
  EXPECT_FALSE(report.directories[1].set);
}

TEST_F(SettingsCheck, AFileTheSystemCannotOpenIsAnError) {
  world_.make_file("a+b.env", kSys + "sys/\r\n");
  const SettingsReport report = check_settings((world_.root() / "a+b.env").string());
  EXPECT_FALSE(report.readable);
  EXPECT_NE(report.failure.find("ERR=64"), std::string::npos) << report.failure;
  EXPECT_GT(report.warning_count(), 0);
  EXPECT_FALSE(check_settings((world_.root() / "none.env").string()).readable);
}

TEST(SettingsValue, KeepsOrAddsTheFinalSeparatorAndRefusesWhatTheFieldCannotHold) {
  struct Case {
    std::string given;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases = {
      {"records/", "records/"},
      {"records", "records/"},
      {"C:\\QZ\\KIFU\\", "C:\\QZ\\KIFU\\"},
      {"", ""},
      // ソ is 83 5C: its second byte is no separator.
      {"\x83\x5C", "\x83\x5C/"},
      {std::string(29, 'a'), std::string(29, 'a') + "/"},
      {std::string(30, 'a'), std::nullopt},
      {" records/", std::nullopt},
      {"records/ ", std::nullopt},
      {"rec\tords/", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(settings_value(c.given), c.value) << c.given;
}

// The program, run in a world of its own.
// Under `environment` (NAME=VALUE words) when given.
int run(const std::string& arguments, const std::string& environment = "") {
  const std::string command = "env LC_ALL=C.UTF-8 LANGUAGE= " + environment + " " +
                              SASHIROK_ENV_PROGRAM + " " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a run of the program came to.
struct Ran {
  int status = -1;     // its exit status; -1 when a signal ended it
  bool stuck = false;  // ended by the guard below
  std::string output;  // standard output, then standard error
  std::string standard_output;
  std::string standard_error;
};

// The program with `arguments`, in the working directory. A run that waits
// or reads for ever is ended after 10 seconds, or 2 seconds of processor
// time, so that it fails instead of hanging the tests.
Ran run_program(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{SASHIROK_ENV_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  Ran ran;
  int output[2];
  if (::pipe(output) != 0) return ran;
  char errors_name[] = "/tmp/sjeXXXXXX";
  const int errors = ::mkstemp(errors_name);
  if (errors < 0) return ran;
  ::unlink(errors_name);
  const pid_t child = ::fork();
  if (child == 0) {
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, 0);
    ::dup2(output[1], 1);
    ::dup2(errors, 2);
    ::close(output[0]);
    // The program's own words as the tests expect them, whatever the
    // machine's locale.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    const rlimit cpu{2, 2};
    ::setrlimit(RLIMIT_CPU, &cpu);
    ::alarm(10);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(output[1]);
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(output[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    ran.standard_output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(output[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ::lseek(errors, 0, SEEK_SET);
  for (ssize_t got; (got = ::read(errors, buffer, sizeof buffer)) > 0;)
    ran.standard_error.append(buffer, static_cast<std::size_t>(got));
  ::close(errors);
  ran.output = ran.standard_output + ran.standard_error;
  if (WIFEXITED(status)) ran.status = WEXITSTATUS(status);
  ran.stuck = WIFSIGNALED(status) && (WTERMSIG(status) == SIGALRM || WTERMSIG(status) == SIGXCPU);
  return ran;
}

bool holds(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

TEST_F(SettingsCheck, TheProgramRefusesToCheckWhatIsNoRegularFileOrTooLarge) {
  const std::string good = kSys + "sys/\r\n" + kRec + "rec/\r\n" + kKi2 + "ki2/\r\n";
  fs::create_directories(world_.root() / "dir.env");
  ASSERT_EQ(::mkfifo((world_.root() / "fifo.env").c_str(), 0600), 0);
  // A sparse file: large, and nothing on the disk.
  world_.make_file("large.env", good);
  fs::resize_file(world_.root() / "large.env", 64 << 20);
  struct Case {
    std::string file;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"dir.env", "is a directory, not a regular file"},
      {"fifo.env", "is a FIFO, not a regular file"},
      {"/dev/zero", "is a character device, not a regular file"},
      {"large.env", "is too large: a settings file holds at most 1 MiB (1048576 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Ran ran = run_program({"check", c.file});
    EXPECT_FALSE(ran.stuck);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.standard_error, "sashirok-env: " + c.file + ": error: " + c.why + "\n");
    EXPECT_EQ(ran.standard_output, "");
  }
}

TEST_F(SettingsCheck, ReadsAFileUpToTheMostASettingsFileHolds) {
  const std::string good = kSys + "sys/\r\n" + kRec + "rec/\r\n" + kKi2 + "ki2/\r\n";
  // Remark lines of 1,000 bytes each before the settings, to the byte.
  std::string bytes;
  const std::string remark = std::string(998, 'x') + "\r\n";
  while (bytes.size() + remark.size() + good.size() <= kMaxSettingsFileSize) bytes += remark;
  bytes += std::string(kMaxSettingsFileSize - bytes.size() - good.size() - 2, 'y') + "\r\n";
  bytes += good;
  ASSERT_EQ(bytes.size(), kMaxSettingsFileSize);
  SettingsReport report = check(bytes);
  EXPECT_EQ(report.warning_count(), 0) << report.failure;
  EXPECT_EQ(report.directories[2].value, "ki2/");
  report = check(bytes + "z");
  EXPECT_FALSE(report.readable);
  EXPECT_EQ(report.failure, too_large_to_read());
}

// sashirok finds the file by its 8.3 form, and of two entries of one form
// takes the one named as the form is: here a FIFO beside the file named.
TEST_F(SettingsCheck, TheProgramDoesNotWaitForAFifoThatTheSystemWouldOpen) {
  world_.make_file("cfg/sashirok.env", kSys + "sys/\r\n" + kRec + "rec/\r\n" + kKi2 + "ki2/\r\n");
  ASSERT_EQ(::mkfifo((world_.root() / "cfg/SASHIROK.ENV").c_str(), 0600), 0);
  const Ran ran = run_program({"check", "cfg/sashirok.env"});
  EXPECT_FALSE(ran.stuck);
  EXPECT_EQ(ran.status, 1);
  EXPECT_TRUE(holds(ran.output, "sashirok opens " + (world_.root() / "cfg/SASHIROK.ENV").string() +
                                    " for it, which is a FIFO, not a regular file"))
      << ran.output;
}

TEST_F(SettingsCheck, TheProgramWritesNoFileThroughALinkNorIntoWhatIsNoRegularFile) {
  world_.make_file("target.env", "kept");
  fs::create_symlink("target.env", world_.root() / "link.env");
  fs::create_symlink("elsewhere.env", world_.root() / "dangling.env");
  ASSERT_EQ(::mkfifo((world_.root() / "fifo.env").c_str(), 0600), 0);
  fs::create_directories(world_.root() / "dir.env");
  struct Case {
    std::string file;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"link.env", "is a symbolic link: nothing is written through a link"},
      {"dangling.env", "is a symbolic link: nothing is written through a link"},
      {"fifo.env", "is a FIFO, not a regular file"},
      {"dir.env", "is a directory, not a regular file"},
  };
  for (const Case& c : cases) {
    for (const bool force : {false, true}) {
      SCOPED_TRACE(c.file + (force ? " with --force" : ""));
      std::vector<std::string> arguments = {"write", "--file", c.file, "sys/", "rec/", "ki2/"};
      if (force) arguments.insert(arguments.begin() + 1, "--force");
      const Ran ran = run_program(arguments);
      EXPECT_FALSE(ran.stuck);
      EXPECT_EQ(ran.status, 1);
      EXPECT_EQ(ran.output, "sashirok-env: " + c.file + " " + c.why + "\n");
    }
  }
  EXPECT_EQ(world_.contents("target.env"), "kept");
  EXPECT_TRUE(fs::is_symlink(world_.root() / "link.env"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(world_.root() / "elsewhere.env")));
}

// A byte that steers a terminal: a C0 control other than the line end, DEL,
// or a C1 control in UTF-8.
bool steers_a_terminal(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

TEST_F(SettingsCheck, TheProgramShowsTextFromOutsideEscaped) {
  const std::string title = "x\033]0;OWNED\007";
  const std::string shown_title = "x\\033]0;OWNED\\007";
  world_.make_file("esc.env", kSys + "sys/\r\n" + kRec + "rec/\033[2J\r\n" + kKi2 +
                                  "k\033[2Ji/\r\n\x1B]0;OWNED\x07 a remark\x7F\r\n");
  fs::create_symlink("esc.env", world_.root() / title);
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {{"check", "no" + title}, {"no" + shown_title + ": error: cannot be opened"}},
      {{"check", "esc.env"},
       {"sets the record directory to \"rec/\\033[2J\"", "KI2 directory: \"k\\033[2Ji/\"",
        "line 4: \"\\033]0;OWNED\\007 a remark\\177\""}},
      {{"write", "--file", title, "sys/", "rec/", "ki2/"},
       {"sashirok-env: " + shown_title + " is a symbolic link"}},
      {{"write", "--file", "new" + title, "sys/", "rec/", "ki2/"}, {"new" + shown_title + ":\n"}},
      {{"write", "sys/", "r\033[2J", "ki2/"}, {"sashirok-env: r\\033[2J: does not fit"}},
      {{"write", "--\033[2J"}, {"unrecognized option '--\\033[2J'"}},
      {{"\033[2J"}, {"unknown command '\\033[2J'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Ran ran = run_program(c.arguments);
    EXPECT_FALSE(steers_a_terminal(ran.output)) << ::testing::PrintToString(ran.output);
    for (const std::string& shown : c.shown)
      EXPECT_TRUE(holds(ran.output, shown)) << ::testing::PrintToString(ran.output);
  }
}

TEST_F(SettingsCheck, TheProgramWritesAFileThatChecksCleanAndNeverReplacesOneUnasked) {
  ASSERT_EQ(run("write sys rec/ ki2/"), 0);
  EXPECT_EQ(world_.contents("sashirok.env"),
            kSys + "sys/\r\n" + kRec + "rec/\r\n" + kKi2 + "ki2/\r\n");
  // A directory typed in UTF-8 is written in Shift-JIS, in the C locale too.
  fs::create_directories(world_.root() / "\xE6\xA3\x8B\xE8\xAD\x9C");  // 棋譜
  ASSERT_EQ(run("write --force sys/ \xE6\xA3\x8B\xE8\xAD\x9C ki2/", "LANG=C LC_ALL=C"), 0);
  EXPECT_EQ(world_.contents("sashirok.env"),
            kSys + "sys/\r\n" + kRec + "\x8A\xFB\x95\x88/\r\n" + kKi2 + "ki2/\r\n");
  EXPECT_EQ(run("check"), 0);
  EXPECT_EQ(run("write sys/ rec/ records/"), 1);
  EXPECT_EQ(world_.contents("sashirok.env").find("records"), std::string::npos);
  EXPECT_EQ(run("write --force sys/ rec/ nosuch/"), 1) << "written, with a warning";
  EXPECT_NE(world_.contents("sashirok.env").find("nosuch/"), std::string::npos);
  world_.make_file("lf.env", kSys + "sys/\n");
  EXPECT_EQ(run("check lf.env"), 1);
  EXPECT_EQ(run("write sys/ rec/"), 2);
  EXPECT_EQ(run("frobnicate"), 2);
  EXPECT_EQ(run("--version"), 0);
  EXPECT_EQ(run("--help"), 0);
}

TEST_F(SettingsCheck, TheReportGoesToStandardOutputAndProblemsToStandardError) {
  world_.make_file("sashirok.env", kSys + "sys/\r\n" + kRec + "rec/\r\n" + kKi2 + "ki2/\r\n");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string standard_output;  // how it starts
    std::string standard_error;
  } cases[] = {
      {{"check"}, 0, "sashirok.env:\n  line 1: ", ""},
      {{"check", "/nonexist"},
       1,
       "",
       "sashirok-env: /nonexist: error: cannot be opened: No such file or directory\n"},
      {{"write", "sys/", "rec/", "ki2/"},
       1,
       "",
       "sashirok-env: sashirok.env exists; --force replaces it\n"},
      {{"check", "a", "b"},
       2,
       "",
       "sashirok-env: check wants at most one file\n"
       "Try 'sashirok-env check --help' for more information.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Ran ran = run_program(c.arguments);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.standard_output.substr(0, c.standard_output.size()), c.standard_output)
        << ran.standard_output;
    if (c.standard_output.empty()) {
      EXPECT_EQ(ran.standard_output, "");
    }
    EXPECT_EQ(ran.standard_error, c.standard_error);
  }
}

TEST_F(SettingsCheck, TheProgramTakesItsCommandLineAsGetoptLongDoes) {
  // Help after a command is the command's; options by a prefix of their
  // own; "--" before a directory that starts with '-'.
  Ran ran = run_program({"check", "--he"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.standard_output.rfind("Usage: sashirok-env check [FILE]\n", 0), 0u)
      << ran.standard_output;
  ran = run_program({"write", "-h"});
  EXPECT_EQ(ran.standard_output.rfind("Usage: sashirok-env write ", 0), 0u) << ran.standard_output;
  ran = run_program({"--help"});
  EXPECT_EQ(ran.standard_output.rfind("Usage: sashirok-env init DIR\n", 0), 0u);
  ran = run_program({"--vers"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.standard_output.rfind("sashirok-env (sashirok) ", 0), 0u) << ran.standard_output;
  fs::create_directories(world_.root() / "-x");
  ran = run_program({"write", "--fo", "--file=sashirok.env", "--", "sys/", "rec/", "-x/"});
  EXPECT_EQ(ran.status, 0) << ran.output;
  EXPECT_EQ(world_.contents("sashirok.env"),
            kSys + "sys/\r\n" + kRec + "rec/\r\n" + kKi2 + "-x/\r\n");
  ran = run_program({"write", "sys/", "rec/", "ki2/", "--file"});
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.standard_error,
            "sashirok-env: option '--file' requires an argument\n"
            "Try 'sashirok-env write --help' for more information.\n");
  ran = run_program({"--", "check", "sashirok.env"});
  EXPECT_EQ(ran.status, 0) << ran.output;
}

TEST_F(SettingsCheck, ADirectoryThatCannotBeReachedIsToldWithTheRealCause) {
  // sys/ of the world, named so that a component has no 8.3 form, or from
  // too deep a working directory.
  fs::create_directories(world_.root() / ".local/sashirok");
  const std::string deep =
      "aaaaaaaa/bbbbbbbb/cccccccc/dddddddd/eeeeeeee/ffffffff/gggggggg/"
      "hhhhhhhh/iiiiiiii/jjjjjjjj/kkkkkkkk";
  fs::create_directories(world_.root() / deep / "records");
  struct Case {
    const char* name;
    std::string file;
    std::string system;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"above the root", "sashirok.env", "../../../../../../../../sys/",
       "\"../../../../../../../../sys/\" climbs above the root: from the working directory \"" +
           world_.root().string() +
           "\" there is no such directory (ERR=64); 'sashirok-env init "
           "DIR' makes a world"},
      {"a component that starts with a dot", "sashirok.env", ".local/sashirok/",
       "\".local\" has no 8.3 form (it starts with a dot), so sashirok cannot reach "
       "\".local/sashirok/\" (ERR=64); 'sashirok-env init DIR'"},
      {"a component with a character no name may hold", "sashirok.env", "a+b/",
       "\"a+b\" has no 8.3 form (it holds +, which no 8.3 name may hold)"},
      {"too long a name", deep + "/sashirok.env", "records/",
       "the whole name of a file there, such as \"C:\\TMP\\"},
      {"a working directory with no 8.3 form", ".local/sashirok/sashirok.env", "sys/",
       "the working directory \"" + (world_.root() / ".local/sashirok").string() +
           "\" has the component \".local\" with no 8.3 form (it starts with a dot), so no "
           "name relative to it can be used (ERR=68)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world_.make_file(c.file, kSys + c.system + "\r\n" + kRec + "records/\r\n" + kKi2 + "./\r\n");
    const SettingsReport report = check_settings((world_.root() / c.file).string());
    const std::vector<std::string> found = warnings(report);
    bool told = false;
    for (const std::string& warning : found) {
      told |= warning.find(c.warning) != std::string::npos;
      // Not the length, where the length is not what is wrong.
      if (std::string(c.name) != "too long a name") {
        EXPECT_EQ(warning.find("bytes long"), std::string::npos) << warning;
      }
    }
    EXPECT_TRUE(told) << format_report(report);
  }
}

}  // namespace
}  // namespace sashirok::settings_tool
