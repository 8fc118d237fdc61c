// The program itself, run as the conversion run runs it: one argument, the
// record path as the old system composes it.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "filter_model.h"
#include "platform/posix/terminal_text.h"

namespace sashirok::fumenout {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;
  std::string errors;  // standard error
};

// Runs the program in `directory` with `arguments`, in a UTF-8 locale.
ProgramRun run_program(const fs::path& directory, const std::vector<std::string>& arguments) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_ends[1], 2);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv{const_cast<char*>(FUMENOUT_PROGRAM)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    char locale[] = "LC_ALL=C.UTF-8";
    char* environment[] = {locale, nullptr};
    ::execve(FUMENOUT_PROGRAM, argv.data(), environment);
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  ProgramRun run;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    run.errors.append(buffer, got);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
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
    EXPECT_EQ(run.errors, "") << argument;
    // A new listing takes the upper-case name the old system gives it.
    ASSERT_EQ(files(), (std::vector<std::string>{"GAME.TXT", "Game.Kif"})) << argument;
    const std::vector<std::string> lines =
        test::filter_listing(contents_of(directory_ / "GAME.TXT"));
    EXPECT_EQ(posix::sjis_to_utf8(lines.at(2)), "▲７六歩");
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

}  // namespace
}  // namespace sashirok::fumenout
