// The program itself, run as the conversion run runs it: one argument, the
// record path as the old system composes it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/terminal_text.h"
#include "program_world_test_support.h"

namespace sashirok::fumenout {
namespace {

using namespace std::string_literals;

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;     // the signal number, negated, for a run ended by one
  std::string errors;  // standard error
  std::string output;  // standard output
};

// Starts the program in `directory` with `arguments`, in a UTF-8 locale, with
// at most `file_size_limit` bytes to a file; `output` and `errors` get the
// read ends of its standard output and error.
pid_t start_program(const fs::path& directory, const std::vector<std::string>& arguments,
                    int& output, int& errors, rlim_t file_size_limit = RLIM_INFINITY) {
  int out_ends[2], err_ends[2];
  if (::pipe2(out_ends, O_CLOEXEC) != 0 || ::pipe2(err_ends, O_CLOEXEC) != 0) return -1;
  test::Launch launch{FUMENOUT_PROGRAM, arguments, {"LC_ALL=C.UTF-8"}, directory.string()};
  launch.output = out_ends[1];
  launch.error = err_ends[1];
  launch.file_size_limit = file_size_limit;
  const pid_t child = test::start_program(launch);
  ::close(out_ends[1]);
  ::close(err_ends[1]);
  output = out_ends[0];
  errors = err_ends[0];
  return child;
}

ProgramRun finish_program(pid_t child, int output, int errors) {
  ProgramRun run;
  run.errors = test::read_to_end(errors);
  run.output = test::read_to_end(output);
  run.status = test::wait_for_program(child);
  return run;
}

ProgramRun run_program(const fs::path& directory, const std::vector<std::string>& arguments,
                       rlim_t file_size_limit = RLIM_INFINITY) {
  int output = -1, errors = -1;
  const pid_t child = start_program(directory, arguments, output, errors, file_size_limit);
  return finish_program(child, output, errors);
}

std::string contents_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A name that is its own old-system form, so that no other directory of
    // the same form can stand for it.
    char name[] = "/tmp/fmXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    directory_ = name;
  }
  void TearDown() override { fs::remove_all(directory_); }

  // The directory as the old system names it: C:\TMP\FMABC123.
  std::string dos_directory() const {
    std::string name = "C:" + directory_.string();
    std::replace(name.begin(), name.end(), '/', '\\');
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return name;
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path directory_;
};

TEST_F(ProgramTest, WantsARecordPath) {
  const ProgramRun run = run_program(directory_, {});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("使い方: fumenout"), std::string::npos) << run.errors;
  EXPECT_TRUE(files().empty());
}

TEST_F(ProgramTest, JoinsTheWordsOfARecordPathWithBlanks) {
  fs::copy_file(fs::path(FUMENOUT_TESTDATA) / "even.kif", directory_ / "my game.kif");
  const ProgramRun run = run_program(directory_, {"my", "game"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(files(), (std::vector<std::string>{"MY GAME.TXT", "my game.kif"}));
}

TEST_F(ProgramTest, FindsTheRecordByItsOldSystemNameInAnyCase) {
  fs::copy_file(fs::path(FUMENOUT_TESTDATA) / "even.kif", directory_ / "Game.Kif");
  for (const std::string& argument :
       {dos_directory() + "\\game", directory_.string() + "/GAME", std::string("game")}) {
    const ProgramRun run = run_program(directory_, {argument});
    EXPECT_EQ(run.status, 0) << argument << ": " << run.errors;
    // The record's comments cannot reach the KI2 record.
    EXPECT_EQ(run.errors, "fumenout: 警告: " + (directory_ / "Game.Kif").string() +
                              ": コメントは KI2 棋譜に書けません（省きます）\n")
        << argument;
    // A new listing takes the upper-case name the old system gives it.
    ASSERT_EQ(files(), (std::vector<std::string>{"GAME.TXT", "Game.Kif"})) << argument;
    EXPECT_NE(posix::sjis_to_utf8(contents_of(directory_ / "GAME.TXT"))
                  .find("\r\n第   1手    ▲ ７六歩\r\n"),
              std::string::npos);
    fs::remove(directory_ / "GAME.TXT");
  }
}

TEST_F(ProgramTest, TellsWhatIsWrongInJapaneseAndLeavesNoListing) {
  std::ofstream(directory_ / "g.csa", std::ios::binary) << "PI\r\n+\r\n+7775FU\r\n";
  std::ofstream(directory_ / "G.TXT", std::ios::binary) << "an old listing\r\n";
  const ProgramRun run = run_program(directory_, {dos_directory() + "\\G"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "fumenout: 棋譜の誤り: " + (directory_ / "g.csa").string() +
                            ":3行目: 1手目: 歩は７七から７五へは動けません\n");
  EXPECT_EQ(files(), std::vector<std::string>{"g.csa"});

  const ProgramRun missing = run_program(directory_, {dos_directory() + "\\NONE"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.errors,
            "fumenout: 棋譜が見つかりません: " + dos_directory() + "\\NONE (.kif .kifu .csa)\n");
}

// What came from outside (a record line, a typed name) is quoted escaped:
// no byte of it can steer the terminal, and a NUL does not cut the message.
TEST_F(ProgramTest, QuotesWhatCameFromOutsideEscaped) {
  std::ofstream(directory_ / "g.csa", std::ios::binary)
      << "PI\r\n+\r\n+7776FU\033]0;OWNED\007\0rest\r\n"s;
  const ProgramRun line = run_program(directory_, {"g"});
  EXPECT_EQ(line.status, 1);
  EXPECT_EQ(line.errors, "fumenout: 棋譜の誤り: " + (directory_ / "g.csa").string() +
                             ":3行目: 指し手「+7776FU\\033]0;OWNED\\007\\000rest」が読めません\n");

  const ProgramRun name = run_program(directory_, {"g\033[2J\x80"});
  EXPECT_EQ(name.status, 1);
  EXPECT_EQ(name.errors, "fumenout: 棋譜の名前に使えない文字があります: g\\033[2J\\x80\n");
  EXPECT_EQ(files(), std::vector<std::string>{"g.csa"});
}

TEST_F(ProgramTest, AnswersHelpAndVersionBeforeAnythingElse) {
  const ProgramRun help = run_program(directory_, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.output.starts_with("使い方: fumenout 棋譜のパス(拡張子なし)\n")) << help.output;
  EXPECT_EQ(help.errors, "");
  const ProgramRun version = run_program(directory_, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "fumenout " SASHIROK_VERSION "\n");
  EXPECT_TRUE(files().empty());
}

TEST_F(ProgramTest, AShortPiLineIsToldAndNoOldListingSurvives) {
  std::ofstream(directory_ / "bad.csa", std::ios::binary) << "PI8\n+\n";
  std::ofstream(directory_ / "BAD.TXT", std::ios::binary) << "an old listing\r\n";
  const ProgramRun run = run_program(directory_, {"bad"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "fumenout: 棋譜の誤り: " + (directory_ / "bad.csa").string() +
                            ":1行目: PI の後の「8」が読めません\n");
  EXPECT_EQ(files(), std::vector<std::string>{"bad.csa"});
}

TEST_F(ProgramTest, AWritePastTheFileSizeLimitFailsCleanly) {
  fs::copy_file(fs::path(FUMENOUT_TESTDATA) / "even.kif", directory_ / "g.kif");
  std::ofstream(directory_ / "G.TXT", std::ios::binary) << "an old listing\r\n";
  const ProgramRun run = run_program(directory_, {"g"}, 512);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("fumenout: 一覧を書けません: " + (directory_ / "G.TXT").string() +
                            ": ファイルが大きすぎます\n"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(files(), std::vector<std::string>{"g.kif"});
}

TEST_F(ProgramTest, AnEndSignalWhileTheListingIsWrittenLeavesNoFileBehind) {
  // A long game (kings walking to and fro), so that writing its listing takes
  // a while; the signal comes as soon as the new file shows.
  std::string record;
  const char* const walk[] = {"５八玉(59)", "５二玉(51)", "５九玉(58)", "５一玉(52)"};
  for (int move = 1; move <= 200000; ++move)
    record += std::to_string(move) + " " + walk[(move - 1) % 4] + "\n";
  std::ofstream(directory_ / "g.kif", std::ios::binary) << record;
  // The signal may still come just after the listing took its name; then
  // the listing is this run's own, whole. Tried until it came before.
  bool caught = false;
  for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
    std::ofstream(directory_ / "G.TXT", std::ios::binary) << "an old listing\r\n";
    int output = -1, errors = -1;
    const pid_t child = start_program(directory_, {"g"}, output, errors);
    bool signalled = false;
    for (bool running = true; running && !signalled;) {
      for (const std::string& name : files())
        if (name.ends_with(".tmp")) signalled = ::kill(child, SIGTERM) == 0;
      siginfo_t info{};
      running = ::waitid(P_PID, child, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }
    const ProgramRun run = finish_program(child, output, errors);
    if (!signalled) continue;
    EXPECT_EQ(run.status, -SIGTERM);
    if (files() == std::vector<std::string>{"g.kif"}) {
      caught = true;
    } else {
      EXPECT_EQ(files(), (std::vector<std::string>{"G.TXT", "g.kif"}));
      const std::string listing = contents_of(directory_ / "G.TXT");
      EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 2 + 200000);
    }
  }
  EXPECT_TRUE(caught) << "the signal never came while the listing was written";
}

}  // namespace
}  // namespace sashirok::fumenout
