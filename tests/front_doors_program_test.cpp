// What the programs answer before they do anything: --help and --version as
// GNU programs give them, in the user's language and character set, and a
// standard output that loses what is written to it taken for the failure it
// is. sashirok itself answers exactly --help or --version alone, and
// nothing else of its old silence changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <string.h>
#include <sys/stat.h>

#include "encoding/utf8.h"
#include "platform/posix/pseudo_terminal_test_support.h"
#include "platform/posix/terminal_text.h"
#include "platform/program_text.h"
#include "program_world_test_support.h"

namespace sashirok::test {
namespace {

const std::vector<std::string> kEnglish = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
// Japanese without a locale of its own: gettext takes LANGUAGE in any
// locale but C.
const std::vector<std::string> kJapaneseUtf8 = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                                "LANGUAGE=ja"};

// UTF-8 text in the character set `charset`, by the host's converter.
std::string in_charset(const std::string& utf8, const char* charset) {
  return posix::convert_codeset(charset, "UTF-8", utf8, posix::give_up).value_or(std::string());
}

// Columns a terminal gives UTF-8 text: an East Asian wide character two.
std::size_t columns(std::string_view line) {
  std::size_t count = 0;
  while (!line.empty()) {
    const std::optional<utf8::Character> c = utf8::first_character(line);
    if (!c) return 999;
    const char32_t code = c->code;
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6);
    count += wide ? 2 : 1;
    line.remove_prefix(c->length);
  }
  return count;
}

// Japanese locales of their own, built once from the host's locale sources
// into a temporary LOCPATH; empty where the sources are missing.
class JapaneseLocales : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = "/tmp/sjlXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    locales_ = new std::string(pattern);
    for (const char* charset : {"UTF-8", "EUC-JP"}) {
      const std::string make = std::string("localedef -i ja_JP -f ") + charset + " '" + pattern +
                               "/ja_JP." + charset + "' >/dev/null 2>&1";
      if (std::system(make.c_str()) != 0) {
        locales_->clear();
        return;
      }
    }
  }
  static void TearDownTestSuite() {
    if (locales_ != nullptr && !locales_->empty()) fs::remove_all(*locales_);
    delete locales_;
    locales_ = nullptr;
  }
  static bool have_locales() { return locales_ != nullptr && !locales_->empty(); }
  static std::vector<std::string> japanese(const char* charset) {
    // The C library keeps a little of a locale found through LOCPATH for good.
    return {"PATH=/usr/bin:/bin", "LOCPATH=" + *locales_, std::string("LC_ALL=ja_JP.") + charset,
            "ASAN_OPTIONS=detect_leaks=0"};
  }
  // The C library's own text for `error` in ja_JP.UTF-8, asked of a child:
  // a locale found through LOCPATH stays with the process that loads it.
  static std::string japanese_error(int error) {
    int ends[2];
    if (::pipe(ends) != 0) return std::string();
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("LOCPATH", locales_->c_str(), 1);
      locale_t locale = ::newlocale(LC_ALL_MASK, "ja_JP.UTF-8", static_cast<locale_t>(0));
      if (locale != static_cast<locale_t>(0)) {
        const char* text = ::strerror_l(error, locale);
        if (::write(ends[1], text, std::strlen(text)) < 0) ::_exit(1);
      }
      ::_exit(0);
    }
    ::close(ends[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return text;
  }

  ProgramWorld world_;

 private:
  static std::string* locales_;
};
std::string* JapaneseLocales::locales_ = nullptr;

TEST(SashirokFrontDoor, AnswersHelpAndVersionAloneAndOpensNoFileOfTheWorld) {
  ProgramWorld world;
  Outcome outcome = world.run(SASHIROK_PROGRAM, {"--help"}, "", kEnglish);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.standard_output.rfind("Usage: sashirok\n", 0), 0u) << outcome.standard_output;
  for (const char* named : {"sashirok.env", "sashirok-batch", "man sashirok", "sashirok-env init"})
    EXPECT_NE(outcome.standard_output.find(named), std::string::npos) << named;
  EXPECT_EQ(outcome.standard_error, "");
  outcome = world.run(SASHIROK_PROGRAM, {"--version"}, "", kEnglish);
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.standard_output, platform::version_text("sashirok", SASHIROK_VERSION));
  // Nothing was looked for: no settings file, no report, nothing made.
  EXPECT_TRUE(world.entries().empty());

  // Any other command line is ignored, as it always was: the run goes on
  // and, with no settings file here, reports 53.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--help", "x"}, {"--hel"}, {"-h"}, {"--version", "--help"}, {"x"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    outcome = world.run(SASHIROK_PROGRAM, arguments, "game1\n", kEnglish);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_NE(outcome.standard_output.find("(ERR=53)"), std::string::npos)
        << outcome.standard_output;
  }
}

TEST(SashirokFrontDoor, TouchesNoScreenForHelp) {
  // A terminal of its own as the controlling terminal, as an interactive
  // shell gives one.
  const auto shown_on_terminal = [](const std::vector<std::string>& arguments) {
    posix::PseudoTerminal terminal;
    if (!terminal.open_ok()) return std::string("no terminal");
    std::vector<std::string> words{SASHIROK_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const char* name = ::ttyname(terminal.slave());
    const std::string slave = name != nullptr ? name : "";
    const pid_t child = ::fork();
    if (child == 0) {
      ::setsid();
      const int tty = ::open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
      const int nothing = ::open("/dev/null", O_RDWR);
      if (tty < 0 || nothing < 0) ::_exit(126);
      ::dup2(nothing, 0);
      ::dup2(nothing, 1);
      ::dup2(nothing, 2);
      char* const environment[] = {const_cast<char*>("PATH=/usr/bin:/bin"),
                                   const_cast<char*>("LANG=C.UTF-8"),
                                   const_cast<char*>("TERM=xterm"), nullptr};
      ::alarm(10);
      ::execve(argv[0], argv.data(), environment);
      ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return terminal.output();
  };
  EXPECT_EQ(shown_on_terminal({"--help"}), "");
  EXPECT_EQ(shown_on_terminal({"--version"}), "");
  // The run itself clears the screen of that terminal: the test sees it.
  EXPECT_NE(shown_on_terminal({"--hel"}), "");
}

TEST(FrontDoors, VersionsAsGnuProgramsGiveThem) {
  ProgramWorld world;
  const struct {
    const char* program;
    const char* name;
  } programs[] = {{SASHIROK_PROGRAM, "sashirok"},
                  {BATCH_PROGRAM, "sashirok-batch"},
                  {ENV_PROGRAM, "sashirok-env"}};
  for (const auto& p : programs) {
    for (const std::vector<std::string>& environment : {kEnglish, kJapaneseUtf8}) {
      const Outcome outcome = world.run(p.program, {"--version"}, "", environment);
      EXPECT_EQ(outcome.exit_status, 0) << p.name;
      EXPECT_EQ(outcome.standard_output, platform::version_text(p.name, SASHIROK_VERSION));
    }
  }
}

TEST(FrontDoors, HelpKeepsWithinEightyColumnsInEveryLanguage) {
  ProgramWorld world;
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    const char* english;
    const char* japanese;
  } helps[] = {
      {SASHIROK_PROGRAM, {"--help"}, "Usage: sashirok\n", "使い方: sashirok\n"},
      {BATCH_PROGRAM, {"--help"}, "Usage: sashirok-batch ", "使い方: sashirok-batch "},
      {ENV_PROGRAM, {"--help"}, "Usage: sashirok-env init DIR\n", "使い方: sashirok-env init"},
      {ENV_PROGRAM, {"init", "--help"}, "Usage: sashirok-env init DIR\nMake", "使い方: "},
      {ENV_PROGRAM,
       {"write", "--help"},
       "Usage: sashirok-env write ",
       "使い方: sashirok-env write"},
      {ENV_PROGRAM, {"check", "-h"}, "Usage: sashirok-env check ", "使い方: sashirok-env check"},
  };
  for (const auto& help : helps) {
    for (const bool in_japanese : {false, true}) {
      SCOPED_TRACE(help.program + (" " + ::testing::PrintToString(help.arguments)) +
                   (in_japanese ? " ja" : ""));
      const Outcome outcome =
          world.run(help.program, help.arguments, "", in_japanese ? kJapaneseUtf8 : kEnglish);
      EXPECT_EQ(outcome.exit_status, 0);
      const std::string& text = outcome.standard_output;
      const std::string start = in_japanese ? help.japanese : help.english;
      EXPECT_EQ(text.substr(0, start.size()), start) << text;
      for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        EXPECT_LE(columns(line), 80u) << line;
      }
    }
  }
}

TEST(FrontDoors, AStandardOutputThatLosesTheTextIsAFailure) {
  ProgramWorld world;
  world.write_file("sashirok.env", kWorldSettings);
  const struct {
    const char* program;
    const char* name;
    std::vector<std::string> arguments;
  } runs[] = {
      {SASHIROK_PROGRAM, "sashirok", {"--help"}},
      {SASHIROK_PROGRAM, "sashirok", {"--version"}},
      {BATCH_PROGRAM, "sashirok-batch", {"--help"}},
      {BATCH_PROGRAM, "sashirok-batch", {"--version"}},
      {ENV_PROGRAM, "sashirok-env", {"--help"}},
      {ENV_PROGRAM, "sashirok-env", {"check", "--help"}},
      {ENV_PROGRAM, "sashirok-env", {"check"}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name + (" " + ::testing::PrintToString(run.arguments)));
    Outcome outcome =
        world.run(run.program, run.arguments, "", kEnglish, ProgramWorld::Output::full);
    EXPECT_EQ(outcome.exit_status, 2);
    EXPECT_EQ(outcome.standard_error,
              std::string(run.name) + ": write error: No space left on device\n");
    outcome = world.run(run.program, run.arguments, "", kEnglish, ProgramWorld::Output::closed);
    EXPECT_EQ(outcome.exit_status, 2);
    EXPECT_EQ(outcome.standard_error,
              std::string(run.name) + ": write error: Bad file descriptor\n");
    outcome = world.run(run.program, run.arguments, "", kJapaneseUtf8, ProgramWorld::Output::full);
    EXPECT_EQ(outcome.standard_error.rfind(std::string(run.name) + ": 書き込みエラー: ", 0), 0u)
        << outcome.standard_error;
  }
  // A program that writes nothing there has lost nothing; and the system's
  // own run still writes its report unchecked and ends with 0, as it always
  // did.
  Outcome outcome =
      world.run(BATCH_PROGRAM, {"nosuch.kif"}, "", kEnglish, ProgramWorld::Output::closed);
  EXPECT_EQ(outcome.exit_status, 1) << outcome.standard_error;
  world.write_file("sashirok.env", "");
  outcome = world.run(SASHIROK_PROGRAM, {}, "game1\n", kEnglish, ProgramWorld::Output::full);
  EXPECT_EQ(outcome.exit_status, 0);
}

TEST_F(JapaneseLocales, TheProgramsSpeakTheUsersLanguageInItsCharacterSet) {
  if (!have_locales()) GTEST_SKIP() << "no ja_JP locale source to build from";
  world_.write_file("sashirok.env", kWorldSettings);
  const std::string no_such_file = japanese_error(ENOENT);
  // The C library's catalogue is there, so its words are Japanese too.
  struct stat info;
  ASSERT_FALSE(no_such_file.empty());
  if (::stat("/usr/share/locale/ja/LC_MESSAGES/libc.mo", &info) == 0) {
    EXPECT_NE(no_such_file, ::strerror(ENOENT));
  }
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    int status;
    std::string standard_output;  // UTF-8, a part of it
    std::string standard_error;   // UTF-8, a part of it
  } runs[] = {
      {SASHIROK_PROGRAM, {"--help"}, 0, "使い方: sashirok\n", ""},
      {BATCH_PROGRAM, {"--help"}, 0, "使い方: sashirok-batch [オプション]... パス...\n", ""},
      {BATCH_PROGRAM,
       {"nosuch.kif"},
       1,
       "",
       "sashirok-batch: nosuch.kif: " + no_such_file +
           "\nsashirok-batch: 変換 0 件、失敗 1 件、スキップ 0 件\n"},
      {BATCH_PROGRAM,
       {"--jobs=0", "x"},
       2,
       "",
       "sashirok-batch: オプション '--jobs' には 1 から 1024 までの数が必要です ('0' "
       "は使えません)\n"
       "詳しくは 'sashirok-batch --help' を実行してください。\n"},
      {ENV_PROGRAM,
       {"check"},
       1,
       "  1 行目: \"QZSYSTEMDIR：sys/\"\n    システムディレクトリを",
       ""},
      {ENV_PROGRAM,
       {"check", "nosuch.env"},
       1,
       "",
       "sashirok-env: nosuch.env: エラー: nosuch.env を開けません: " + no_such_file + "\n"},
  };
  for (const char* charset : {"UTF-8", "EUC-JP"}) {
    for (const auto& run : runs) {
      SCOPED_TRACE(std::string(charset) + " " + run.program + " " +
                   ::testing::PrintToString(run.arguments));
      const Outcome outcome = world_.run(run.program, run.arguments, "", japanese(charset));
      EXPECT_EQ(outcome.exit_status, run.status) << outcome.standard_error;
      const std::string output = in_charset(run.standard_output, charset);
      const std::string error = in_charset(run.standard_error, charset);
      EXPECT_NE(outcome.standard_output.find(output), std::string::npos) << outcome.standard_output;
      EXPECT_NE(outcome.standard_error.find(error), std::string::npos) << outcome.standard_error;
      if (std::string(charset) == "EUC-JP") {
        EXPECT_FALSE(utf8::is_well_formed(outcome.standard_output + outcome.standard_error));
      }
    }
  }
}

}  // namespace
}  // namespace sashirok::test
