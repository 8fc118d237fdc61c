// Whole batches, through the pool of workers and through the real sashirok,
// command and fumenout (--separate-programs): records with today's names,
// the KI2 records beside them or under -o, existing KI2 records, broken
// records, interrupts, and the bytes compared with those of sashirok run by
// hand. Most tests run both ways; a few belong to one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "encoding/utf8.h"
#include "platform/host_text.h"
#include "platform/posix/pseudo_terminal_test_support.h"
#include "platform/posix/terminal_text.h"
#include "platform/program_text.h"
#include "program_world_test_support.h"

namespace sashirok::batch {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const fs::path kSourceDir = SASHIROK_SOURCE_DIR;
const fs::path kGame1 = kSourceDir / "examples/records/game1.kif";  // Shift-JIS
const fs::path kGame2 = kSourceDir / "examples/records/game2.csa";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Outcome {
  int status = -1;  // the exit status, or the signal negated
  std::string standard_error;
};

// How the batch converts.
enum class Way { pool, separate_programs };

void PrintTo(Way way, std::ostream* out) {
  *out << (way == Way::pool ? "the pool" : "the separate programs");
}

// A temporary directory under /tmp (whose path has 8.3 forms), with the
// records of a test in it and a directory of its own for TMPDIR.
class BatchWorld : public ::testing::Test {
 protected:
  explicit BatchWorld(Way way = Way::pool) : way_(way) {
    std::string pattern = "/tmp/sbtXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error(std::strerror(errno));
    root_ = fs::canonical(pattern);
    fs::create_directory(tmpdir());
  }
  ~BatchWorld() override { fs::remove_all(root_); }

  fs::path tmpdir() const { return root_ / "tmp"; }

  // The arguments that make the batch convert this test's way, in front.
  std::vector<std::string> way_arguments(const std::vector<std::string>& arguments) const {
    std::vector<std::string> all;
    if (way_ == Way::separate_programs) all.push_back("--separate-programs");
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
  }

  // Starts the batch converter in the root with `arguments`, this test's
  // way; standard input from `input`, standard output and error into files.
  pid_t start(const std::vector<std::string>& arguments, std::vector<std::string> environment = {},
              const std::string& program = BATCH_PROGRAM, const std::string& input = "") const {
    environment.push_back("PATH=/usr/bin:/bin");
    environment.push_back("LANG=C.UTF-8");
    if (std::none_of(environment.begin(), environment.end(),
                     [](const std::string& e) { return e.rfind("TMPDIR=", 0) == 0; }))
      environment.push_back("TMPDIR=" + tmpdir().string());
    return spawn(program, way_arguments(arguments), environment, input, root_);
  }

  Outcome wait(pid_t child) const {
    Outcome outcome;
    outcome.status = test::wait_for_program(child);
    outcome.standard_error = read_file(root_ / "stderr");
    return outcome;
  }

  Outcome batch(const std::vector<std::string>& arguments,
                std::vector<std::string> environment = {},
                const std::string& program = BATCH_PROGRAM, const std::string& input = "") const {
    return wait(start(arguments, std::move(environment), program, input));
  }

  // What sashirok writes for `record` when a user types its name in a world
  // of the usual shape: settings, the tools in sys/, the record in rec/ under
  // a short name, the KI2 record in ki2/. Nothing when it writes none.
  std::optional<std::string> by_hand(const fs::path& record) const {
    const fs::path world = root_ / "hand";
    fs::remove_all(world);
    fs::create_directories(world / "rec");
    fs::create_directories(world / "ki2");
    fs::create_directory_symlink(SASHIROK_BIN_DIR, world / "sys");
    write_file(world / "sashirok.env",
               "QZSYSTEMDIR\x81\x46sys/\r\n"
               "QZ\x82\x51\x8A\xFB\x95\x88"
               "DIR\x81\x46rec/\r\n"
               "KI2\x8A\xFB\x95\x88"
               "DIR \x81\x46ki2/\r\n");
    std::string extension = record.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    fs::copy_file(record, world / "rec" / ("game" + extension));
    const pid_t child =
        spawn(SASHIROK_PROGRAM, {}, {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"}, "game\n", world);
    test::wait_for_program(child);
    if (!fs::exists(world / "ki2/GAME.KI2")) return std::nullopt;
    EXPECT_EQ(read_file(root_ / "stdout"), "") << record;
    return read_file(world / "ki2/GAME.KI2");
  }

  // The batch converter in a tree of its own under the root, beside the real
  // sashirok, command and fumenout, or a shell script in place of one of
  // them; the converter's path.
  std::string tree_with(const std::string& program, const std::string& script) const {
    const fs::path bin = SASHIROK_BIN_DIR;
    const fs::path tree = root_ / "tree";
    fs::create_directories(tree);
    for (const char* name : {"sashirok", "command", "fumenout"})
      if (name != program) fs::copy_file(bin / name, tree / name);
    write_file(tree / program, "#!/bin/sh\n" + script);
    fs::permissions(tree / program, fs::perms::owner_all, fs::perm_options::add);
    fs::copy_file(BATCH_PROGRAM, tree / "sashirok-batch");
    return (tree / "sashirok-batch").string();
  }

  // Starts the batch converter with `arguments` alone (no way, no TMPDIR).
  pid_t spawn_plain(const std::vector<std::string>& arguments) const {
    return spawn(BATCH_PROGRAM, arguments, {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"}, "", root_);
  }

  // Every file below `directory`, relative, sorted.
  static std::vector<std::string> files_under(const fs::path& directory) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
      if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), directory).string());
    std::sort(files.begin(), files.end());
    return files;
  }

  Way way_;
  fs::path root_;

 private:
  // Runs `program` in `directory`, in a session of its own, with standard
  // input from `input` and standard output and error into files of the root.
  pid_t spawn(const std::string& program, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment, const std::string& input,
              const fs::path& directory) const {
    write_file(root_ / "stdin", input);
    test::Launch launch{program, arguments, environment, directory.string()};
    launch.input = ::open((root_ / "stdin").c_str(), O_RDONLY | O_CLOEXEC);
    launch.output =
        ::open((root_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    launch.error =
        ::open((root_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    launch.alarm_seconds = 60;
    if (launch.input < 0 || launch.output < 0 || launch.error < 0)
      throw std::runtime_error("cannot open the standard streams' files in " + root_.string());
    const pid_t child = test::start_program(launch);
    for (const int fd : {launch.input, launch.output, launch.error}) ::close(fd);
    return child;
  }
};

// The tests that hold for both ways, run once each way.
class BatchProgram : public BatchWorld, public ::testing::WithParamInterface<Way> {
 protected:
  BatchProgram() : BatchWorld(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(BothWays, BatchProgram,
                         ::testing::Values(Way::pool, Way::separate_programs),
                         [](const ::testing::TestParamInfo<Way>& info) {
                           return info.param == Way::pool ? "Pool" : "SeparatePrograms";
                         });

// The tests of one way.
class SeparatePrograms : public BatchWorld {
 protected:
  SeparatePrograms() : BatchWorld(Way::separate_programs) {}
};
class PoolOfWorkers : public BatchWorld {};

// game1 in UTF-8, as a .kifu record is kept.
std::string game1_in_utf8() { return platform::sjis_to_utf8(read_file(kGame1)); }

TEST_P(BatchProgram, ConvertsRecordsWithTodaysNamesBesideThemselves) {
  const std::string ki2 = by_hand(kGame1).value();
  const std::string record = read_file(kGame1);
  const std::vector<std::string> records = {
      "games/20240501_藤井_羽生.kif",
      "games/wdoor+server-300-10F+a+b+20240501.KIF",
      "games/a game. with blanks  and dots.kif",
      "games/sub/deeper/" + std::string(120, 'x') + " 長い名前.kif",
  };
  for (const std::string& name : records) write_file(root_ / name, record);
  write_file(root_ / "games/sub/utf8 record.kifu", game1_in_utf8());
  write_file(root_ / "games/notes.txt", "not a record");

  // Without -r only the directory's own records.
  Outcome outcome = batch({"games"});
  EXPECT_EQ(outcome.status, 0) << outcome.standard_error;
  EXPECT_NE(outcome.standard_error.find("3 converted, 0 failed, 0 skipped"), std::string::npos)
      << outcome.standard_error;
  EXPECT_FALSE(fs::exists(root_ / "games/sub/utf8 record.ki2"));

  outcome = batch({"-r", "games"});
  EXPECT_EQ(outcome.status, 0) << outcome.standard_error;
  EXPECT_NE(outcome.standard_error.find("2 converted, 0 failed, 3 skipped"), std::string::npos)
      << outcome.standard_error;
  for (std::string name : records) {
    name.replace(name.rfind('.'), std::string::npos, ".ki2");
    EXPECT_EQ(read_file(root_ / name), ki2) << name;
  }
  EXPECT_EQ(read_file(root_ / "games/sub/utf8 record.ki2"), ki2);
  EXPECT_EQ(files_under(tmpdir()), std::vector<std::string>{});
}

TEST_P(BatchProgram, EveryTestRecordComesOutAsTheSystemWritesIt) {
  std::vector<fs::path> records;
  for (const fs::path& directory :
       {kSourceDir / "src/record/testdata", kSourceDir / "examples/records"})
    for (const auto& entry : fs::directory_iterator(directory)) {
      std::string extension = entry.path().extension().string();
      if (extension == ".kif" || extension == ".kifu" || extension == ".csa")
        records.push_back(entry.path());
    }
  ASSERT_GE(records.size(), 5u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    // One directory a record, so that records of one stem stay apart.
    const fs::path copy = root_ / "in" / std::to_string(i) / records[i].filename();
    fs::create_directories(copy.parent_path());
    fs::copy_file(records[i], copy);
  }
  const Outcome outcome = batch({"-r", "-o", "out", "in"});
  // A record that sashirok refuses is one the batch fails on too.
  bool all_written = true;
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].string());
    const fs::path output =
        root_ / "out" / std::to_string(i) / (records[i].stem().string() + ".ki2");
    const std::optional<std::string> written = by_hand(records[i]);
    all_written = all_written && written.has_value();
    if (written)
      EXPECT_EQ(read_file(output), *written);
    else
      EXPECT_FALSE(fs::exists(output));
  }
  EXPECT_EQ(outcome.status, all_written ? 0 : 1) << outcome.standard_error;
}

TEST_P(BatchProgram, AnExistingKi2RecordIsSkippedUnlessForced) {
  write_file(root_ / "g.kif", read_file(kGame1));
  write_file(root_ / "g.ki2", "old");
  Outcome outcome = batch({"-v", "g.kif"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.standard_error.find("g.kif: skipped, g.ki2 exists"), std::string::npos)
      << outcome.standard_error;
  EXPECT_NE(outcome.standard_error.find("0 converted, 0 failed, 1 skipped"), std::string::npos);
  EXPECT_EQ(read_file(root_ / "g.ki2"), "old");

  outcome = batch({"--force", "g.kif"});
  EXPECT_EQ(outcome.status, 0) << outcome.standard_error;
  EXPECT_EQ(read_file(root_ / "g.ki2"), by_hand(kGame1));
  EXPECT_EQ(files_under(root_ / "hand/rec"), std::vector<std::string>{"game.kif"});
  // Nothing but the record and its KI2 record beside them.
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(root_))
    if (entry.is_regular_file() && entry.path().filename().string().rfind("std", 0) != 0)
      beside.push_back(entry.path().filename().string());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"g.ki2", "g.kif"}));
}

TEST_P(BatchProgram, ABrokenRecordFailsWithItsFileAndLineAndTheOthersConvert) {
  std::string broken = read_file(kGame1);
  // The 5th move, on its own line, made impossible: ２五歩(26) becomes ２五歩(99).
  const std::size_t at = broken.find("(26)");
  ASSERT_NE(at, std::string::npos);
  broken.replace(at, 4, "(99)");
  const int line = 1 + static_cast<int>(std::count(broken.begin(), broken.begin() + at, '\n'));
  write_file(root_ / "games/a.kif", read_file(kGame1));
  write_file(root_ / "games/壊れた 棋譜.kif", broken);
  write_file(root_ / "games/z.csa", read_file(kGame2));
  write_file(root_ / "games/notes.txt", "not a record");

  const Outcome outcome = batch({"games", "nosuch.kif", "games/notes.txt"});
  EXPECT_EQ(outcome.status, 1);
  const std::string& said = outcome.standard_error;
  // The real cause first: fumenout's refusal, with the record's own path and
  // the line; under it sashirok's report (the listing is not there).
  const std::string cause =
      "sashirok-batch: 棋譜の誤り: games/壊れた 棋譜.kif:" + std::to_string(line) + "行目: ";
  const std::size_t at_cause = said.find(cause);
  ASSERT_NE(at_cause, std::string::npos) << said;
  const std::size_t next_line = said.find('\n', at_cause) + 1;
  EXPECT_EQ(said.substr(next_line, said.find('\n', next_line) + 1 - next_line),
            "  sashirok: ファイルが見つかりません(ERR=53)\n")
      << said;
  EXPECT_EQ(said.find("module="), std::string::npos) << said;
  EXPECT_EQ(said.find("fumenout: "), std::string::npos) << said;
  EXPECT_EQ(said.find("BATCHREC"), std::string::npos) << said;
  EXPECT_NE(said.find("nosuch.kif: "), std::string::npos) << said;
  EXPECT_NE(said.find("games/notes.txt: not a record"), std::string::npos) << said;
  EXPECT_NE(said.find("2 converted, 3 failed, 0 skipped"), std::string::npos) << said;
  EXPECT_TRUE(fs::exists(root_ / "games/a.ki2"));
  EXPECT_TRUE(fs::exists(root_ / "games/z.ki2"));
  EXPECT_FALSE(fs::exists(root_ / "games/壊れた 棋譜.ki2"));
}

TEST_P(BatchProgram, EntriesNamedLikeRecordsThatAreNoFilesAreNamedAndCountedAsSkipped) {
  fs::create_directories(root_ / "games");
  fs::create_symlink("nowhere.kif", root_ / "games/dangling.kif");
  fs::create_symlink("loop.kif", root_ / "games/loop.kif");
  ASSERT_EQ(::mkfifo((root_ / "games/fifo.kif").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", root_ / "games/device.csa");
  Outcome outcome = batch({"games"});
  EXPECT_EQ(outcome.status, 0) << outcome.standard_error;
  const std::string& said = outcome.standard_error;
  for (const char* line :
       {"games/dangling.kif: skipped, a symbolic link that leads to no file (No such file",
        "games/loop.kif: skipped, a symbolic link that leads to no file (Too many levels",
        "games/fifo.kif: skipped, not a regular file (a FIFO)\n",
        "games/device.csa: skipped, not a regular file (a device)\n",
        "0 converted, 0 failed, 4 skipped\n"})
    EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
  EXPECT_EQ(batch({"-q", "games"}).standard_error, "");
}

TEST_P(BatchProgram, NamesAndLinesFromOutsideReachTheTerminalEscaped) {
  // A record name that would retitle the terminal and clear it, whose broken
  // move line holds the same bytes (fumenout quotes the line); a name that is
  // no UTF-8; a name with a newline.
  const std::string controls = "\x1B]0;OWNED\x07\x1B[2J";
  const std::string shown = "\\033]0;OWNED\\007\\033[2J";
  std::string broken = read_file(kGame1);
  const std::size_t at = broken.find("(26)");
  ASSERT_NE(at, std::string::npos);
  broken.replace(at, 4, "(99)" + controls);
  const int line = 1 + static_cast<int>(std::count(broken.begin(), broken.begin() + at, '\n'));
  write_file(root_ / "games" / ("x" + controls + ".kif"), broken);
  write_file(root_ / "games/bad\x80name.kif", read_file(kGame1));
  write_file(root_ / "games/new\nline.kif", read_file(kGame1));

  const Outcome outcome = batch({"-v", "games"});
  EXPECT_EQ(outcome.status, 1);
  const std::string& said = outcome.standard_error;
  EXPECT_TRUE(utf8::is_well_formed(said)) << said;
  for (const char byte : said)
    EXPECT_TRUE(byte == '\n' || (static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F))
        << static_cast<int>(byte) << " in " << said;
  for (const std::string& expected : {
           "sashirok-batch: 棋譜の誤り: games/x" + shown + ".kif:" + std::to_string(line) + "行目",
           std::string("  sashirok: ファイルが見つかりません(ERR=53)\n"),
           "games/x" + shown + ".kif:" + std::to_string(line),
           std::string("sashirok-batch: games/bad\\x80name.kif -> games/bad\\x80name.ki2\n"),
           std::string("sashirok-batch: games/new\\012line.kif -> games/new\\012line.ki2\n"),
       })
    EXPECT_NE(said.find(expected), std::string::npos) << expected << "\n" << said;
  // Every line is one of the batch's own, or a program's line under it.
  std::istringstream lines(said);
  for (std::string text; std::getline(lines, text);)
    EXPECT_TRUE(text.rfind("sashirok-batch: ", 0) == 0 || text.rfind("  ", 0) == 0) << text;
  EXPECT_TRUE(fs::exists(root_ / "games/bad\x80name.ki2"));
  EXPECT_TRUE(fs::exists(root_ / "games/new\nline.ki2"));
}

TEST_P(BatchProgram, OutputDirectoryKeepsPathsUnderADirectoryArgument) {
  write_file(root_ / "games/sub/a.kif", read_file(kGame1));
  write_file(root_ / "games/b.csa", read_file(kGame2));
  write_file(root_ / "elsewhere/c.kif", read_file(kGame1));
  const Outcome outcome = batch({"-r", "-o", "out/ki2", "games", "elsewhere/c.kif"});
  EXPECT_EQ(outcome.status, 0) << outcome.standard_error;
  EXPECT_EQ(files_under(root_ / "out"),
            (std::vector<std::string>{"ki2/b.ki2", "ki2/c.ki2", "ki2/sub/a.ki2"}));
  EXPECT_EQ(files_under(root_ / "games"), (std::vector<std::string>{"b.csa", "sub/a.kif"}));
  EXPECT_EQ(read_file(root_ / "out/ki2/sub/a.ki2"), by_hand(kGame1));
}

TEST_P(BatchProgram, AnInterruptLeavesNothingBehind) {
  const std::string ki2 = by_hand(kGame1).value();
  constexpr int kRecords = 80;
  for (int i = 0; i < kRecords; ++i)
    write_file(root_ / "games" / ("game " + std::to_string(i) + ".kif"), read_file(kGame1));
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    for (const auto& entry : fs::directory_iterator(root_ / "games"))
      if (entry.path().extension() == ".ki2") fs::remove(entry.path());
    const pid_t child = start({"-j", "2", "games"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto converted = [&] {
      int count = 0;
      for (const auto& entry : fs::directory_iterator(root_ / "games"))
        count += entry.path().extension() == ".ki2";
      return count;
    };
    while (converted() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(child, signal);
    const Outcome outcome = wait(child);
    EXPECT_EQ(outcome.status, -signal) << outcome.standard_error;
    EXPECT_LT(converted(), kRecords);
    // Every KI2 record left is told of: a worker that was placing one as
    // the signal came tells of it before it ends.
    EXPECT_NE(outcome.standard_error.find("sashirok-batch: " + std::to_string(converted()) +
                                          " converted,"),
              std::string::npos)
        << outcome.standard_error;
    EXPECT_EQ(files_under(tmpdir()), std::vector<std::string>{});
    for (const auto& entry : fs::directory_iterator(root_ / "games")) {
      const std::string name = entry.path().filename().string();
      EXPECT_NE(name[0], '.') << name;
      if (entry.path().extension() == ".ki2") {
        EXPECT_EQ(read_file(entry.path()), ki2) << name;
      }
    }
  }
}

TEST_P(BatchProgram, ATemporaryDirectoryWithoutShortNamesIsPassedOver) {
  write_file(root_ / "g.kif", read_file(kGame1));
  const fs::path unusable = root_ / ".hidden" / "a directory with a long name";
  fs::create_directories(unusable);
  const Outcome outcome = batch({"-v", "g.kif"}, {"TMPDIR=" + unusable.string()});
  EXPECT_EQ(outcome.status, 0) << outcome.standard_error;
  // The pool makes no temporary world at all.
  EXPECT_EQ(outcome.standard_error.find("temporary worlds under /tmp") != std::string::npos,
            way_ == Way::separate_programs)
      << outcome.standard_error;
  EXPECT_EQ(read_file(root_ / "g.ki2"), by_hand(kGame1));
  EXPECT_TRUE(fs::is_empty(unusable));
}

TEST_P(BatchProgram, FindsItsProgramsAsTheInstalledTreeKeepsThem) {
  write_file(root_ / "g.kif", read_file(kGame1));
  const fs::path bin = SASHIROK_BIN_DIR;
  const fs::path installed = root_ / "usr";
  fs::create_directories(installed / "bin");
  fs::create_directories(installed / "libexec/sashirok");
  fs::copy_file(BATCH_PROGRAM, installed / "bin/sashirok-batch");
  const std::string program = (installed / "bin/sashirok-batch").string();
  // The pool needs nothing beside it.
  Outcome outcome = batch({"g.kif"}, {}, program);
  if (way_ == Way::pool) {
    EXPECT_EQ(outcome.status, 0) << outcome.standard_error;
    EXPECT_EQ(read_file(root_ / "g.ki2"), by_hand(kGame1));
    return;
  }
  // Without its companions it says which one it misses, and converts nothing.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.standard_error.find("cannot find sashirok in " + (installed / "bin").string() +
                                        " or " + (installed / "bin/../bin").string()),
            std::string::npos)
      << outcome.standard_error;
  EXPECT_FALSE(fs::exists(root_ / "g.ki2"));

  fs::copy_file(bin / "sashirok", installed / "bin/sashirok");
  fs::copy_file(bin / "command", installed / "libexec/sashirok/command");
  fs::copy_file(bin / "fumenout", installed / "libexec/sashirok/fumenout");
  outcome = batch({"g.kif"}, {}, program);
  EXPECT_EQ(outcome.status, 0) << outcome.standard_error;
  EXPECT_EQ(read_file(root_ / "g.ki2"), by_hand(kGame1));
}

// UTF-8 text in the character set `charset`, by the host's converter.
std::string in_charset(const std::string& utf8, const char* charset) {
  return posix::convert_codeset(charset, "UTF-8", utf8, posix::give_up).value_or(std::string());
}

TEST_F(SeparatePrograms, TheHelpersGetTheStandardStreamsAndNothingElse) {
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "the host does not list descriptors";
  write_file(root_ / "g.kif", read_file(kGame1));
  // A host tool that lists its descriptors and writes no listing.
  const std::string program =
      tree_with("fumenout", "ls /proc/self/fd > '" + (root_ / "fds").string() + "'\nexit 1\n");
  const Outcome outcome = batch({"g.kif"}, {}, program);
  EXPECT_EQ(outcome.status, 1);
  // 3 is the listing of descriptors itself.
  EXPECT_EQ(read_file(root_ / "fds"), "0\n1\n2\n3\n");
}

TEST_F(SeparatePrograms, ARunThatFoundNoProcessForItsCommandBesideOthersIsTriedAgain) {
  for (const char* name : {"a.kif", "b.kif", "c.kif"}) write_file(root_ / name, read_file(kGame1));
  // sashirok's report when its command could not be started for want of
  // processes: メモリが足りません(ERR=7).
  write_file(root_ / "report",
             "\r\n\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1"
             "(ERR=7)\r\n");
  // The first run of the two that start at once gets that report, the
  // others run the real sashirok.
  const std::string program =
      tree_with("sashirok", "if mkdir '" + (root_ / "once").string() + "' 2>/dev/null; then cat '" +
                                (root_ / "report").string() + "'; exit 0; fi\nexec '" +
                                SASHIROK_PROGRAM + "'\n");
  Outcome outcome = batch({"-j", "2", "a.kif", "b.kif", "c.kif"}, {}, program);
  EXPECT_EQ(outcome.status, 0) << outcome.standard_error;
  EXPECT_NE(outcome.standard_error.find("3 converted, 0 failed"), std::string::npos)
      << outcome.standard_error;
  for (const char* name : {"a.ki2", "b.ki2", "c.ki2"})
    EXPECT_EQ(read_file(root_ / name), by_hand(kGame1));
  EXPECT_EQ(files_under(tmpdir()), std::vector<std::string>{});

  // A run alone has nobody to wait for: the record fails with the report.
  fs::remove(root_ / "a.ki2");
  fs::remove(root_ / "once");
  outcome = batch({"-j", "2", "a.kif"}, {}, program);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.standard_error,
            "sashirok-batch: a.kif: メモリが足りません(ERR=7)\n"
            "sashirok-batch: 0 converted, 1 failed, 0 skipped\n");
}

// Whether process `pid` has ended (a zombie that nobody waits for counts).
bool has_ended(pid_t pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t paren = line.rfind(')');
  return paren != std::string::npos && line.compare(paren, 3, ") Z") == 0;
}

TEST_F(SeparatePrograms, ARecordPastTheTimeLimitFailsAndTheOthersGoOn) {
  for (const char* name : {"a.kif", "hangs.kif", "z.kif"})
    write_file(root_ / name, read_file(kGame1));
  // A host tool that hangs on one record, as on a read that never returns.
  const std::string program =
      tree_with("fumenout", "case \"$(readlink BATCHREC.kif)\" in *hangs.kif) echo $$ > '" +
                                (root_ / "hung").string() + "'; exec sleep 600;; esac\nexec '" +
                                SASHIROK_BIN_DIR + "/fumenout' \"$@\"\n");
  const Outcome outcome =
      batch({"-j", "1", "--timeout=1", "a.kif", "hangs.kif", "z.kif"}, {}, program);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.standard_error,
            "sashirok-batch: hangs.kif: timed out after 1 s\n"
            "sashirok-batch: 2 converted, 1 failed, 0 skipped\n");
  // The one world served the records after it.
  EXPECT_EQ(read_file(root_ / "z.ki2"), by_hand(kGame1));
  EXPECT_FALSE(fs::exists(root_ / "hangs.ki2"));
  EXPECT_EQ(files_under(tmpdir()), std::vector<std::string>{});
  const pid_t hung = std::stoi(read_file(root_ / "hung"));
  EXPECT_TRUE(has_ended(hung)) << hung;
}

TEST_P(BatchProgram, MessagesAreInTheLocalesCharacterSet) {
  // A locale of its own, made from the host's locale sources where they are.
  const fs::path locales = root_ / "locales";
  fs::create_directories(locales);
  const std::string make =
      "localedef -i ja_JP -f EUC-JP '" + (locales / "ja_JP.EUC-JP").string() + "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no ja_JP locale source to build from";
  std::string broken = read_file(kGame1);
  const std::size_t at = broken.find("(26)");
  broken.replace(at, 4, "(99)");
  const int line = 1 + static_cast<int>(std::count(broken.begin(), broken.begin() + at, '\n'));
  write_file(root_ / "壊れた.kif", broken);
  // The C library keeps a little of a locale found through LOCPATH for good.
  const Outcome outcome =
      batch({"壊れた.kif"},
            {"LOCPATH=" + locales.string(), "LC_ALL=ja_JP.EUC-JP", "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(outcome.status, 1);
  const std::string expected_report =
      in_charset("  sashirok: ファイルが見つかりません(ERR=53)\n", "EUC-JP");
  ASSERT_FALSE(expected_report.empty());
  EXPECT_NE(outcome.standard_error.find(expected_report), std::string::npos)
      << outcome.standard_error;
  EXPECT_NE(outcome.standard_error.find(in_charset(
                "sashirok-batch: 棋譜の誤り: 壊れた.kif:" + std::to_string(line), "EUC-JP")),
            std::string::npos)
      << outcome.standard_error;
  // The batch's own words too, from its catalogue.
  EXPECT_NE(outcome.standard_error.find(
                in_charset("sashirok-batch: 変換 0 件、失敗 1 件、スキップ 0 件\n", "EUC-JP")),
            std::string::npos)
      << outcome.standard_error;
}

TEST_P(BatchProgram, CommandLine) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string said;
  } cases[] = {
      {{}, 2, "no record or directory given"},
      {{"-j", "0", "x"}, 2, "'-j' needs a number"},
      {{"--jobs=many", "x"}, 2, "'--jobs' needs a number"},
      {{"-o"},
       2,
       "sashirok-batch: option requires an argument -- 'o'\n"
       "Try 'sashirok-batch --help' for more information.\n"},
      {{"--bogus", "x"}, 2, "unrecognized option '--bogus'"},
      {{"--\x1B[2J", "x"}, 2, "unrecognized option '--\\033[2J'"},
      {{"--ver", "x"}, 2, "option '--ver' is ambiguous; possibilities: '--verbose' '--version'"},
      {{"-q", "-v", "x"}, 2, "exclude each other"},
      {{"x.kif"}, 1, "x.kif: "},
  };
  for (const auto& c : cases) {
    const Outcome outcome = batch(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.said;
    EXPECT_NE(outcome.standard_error.find(c.said), std::string::npos) << outcome.standard_error;
  }
  EXPECT_EQ(batch({"--help"}).status, 0);
  EXPECT_NE(read_file(root_ / "stdout").find("Usage: sashirok-batch [OPTION]... PATH..."),
            std::string::npos);
  EXPECT_EQ(batch({"--vers"}).status, 0);
  EXPECT_EQ(read_file(root_ / "stdout"),
            platform::version_text("sashirok-batch", SASHIROK_VERSION));
  // A prefix of a long option, options after the paths, and "--" before a
  // path that starts with '-'.
  write_file(root_ / "-g.kif", read_file(kGame1));
  const Outcome outcome = batch({"--verb", "--", "-g.kif"});
  EXPECT_EQ(outcome.status, 0) << outcome.standard_error;
  EXPECT_NE(outcome.standard_error.find("sashirok-batch: -g.kif -> -g.ki2\n"), std::string::npos)
      << outcome.standard_error;
  fs::remove(root_ / "-g.ki2");
  EXPECT_EQ(batch({"./-g.kif", "-q"}).status, 0);
  EXPECT_EQ(read_file(root_ / "-g.ki2"), by_hand(kGame1));
}

TEST_P(BatchProgram, ARecordInAnotherCharacterSetSaysSoAndHowToConvertIt) {
  const std::string utf8 = game1_in_utf8();
  write_file(root_ / "euc.kif", in_charset(utf8, "EUC-JP"));
  write_file(root_ / "jis.kif", in_charset(utf8, "ISO-2022-JP"));
  const Outcome outcome = batch({"euc.kif", "jis.kif"});
  EXPECT_EQ(outcome.status, 1);
  const std::string& said = outcome.standard_error;
  for (const char* set : {"EUC-JP", "ISO-2022-JP"}) {
    SCOPED_TRACE(set);
    const std::string record = set == std::string("EUC-JP") ? "euc.kif" : "jis.kif";
    // The character set first, then what fumenout found, then the report.
    const std::string first = "sashirok-batch: " + record + ": the record seems to be in " + set +
                              ", which is neither Shift-JIS nor UTF-8: convert it first, with "
                              "'iconv -f " +
                              set + " -t UTF-8' or 'nkf -s'\n  棋譜の誤り: " + record + ":";
    const std::size_t at = said.find(first);
    ASSERT_NE(at, std::string::npos) << said;
    const std::size_t third = said.find('\n', said.find('\n', at) + 1) + 1;
    const std::string report = "  sashirok: ファイルが見つかりません(ERR=53)\n";
    EXPECT_EQ(said.compare(third, report.size(), report), 0) << said;
  }
  // A record in Shift-JIS that fails says nothing of its character set.
  std::string broken = read_file(kGame1);
  broken.replace(broken.find("(26)"), 4, "(99)");
  write_file(root_ / "broken.kif", broken);
  EXPECT_EQ(batch({"broken.kif"}).standard_error.find("character"), std::string::npos);
}

TEST_P(BatchProgram, ADirectoryWithoutRecordsSaysSoAndSuggestsR) {
  write_file(root_ / "games/2024/a.kif", read_file(kGame1));
  write_file(root_ / "games/2025/b.csa", read_file(kGame2));
  write_file(root_ / "games/notes.txt", "not a record");
  fs::create_directories(root_ / "empty");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string said;
  } cases[] = {
      // As cp without -r leaves a directory out: a failure.
      {{"games"},
       1,
       "sashirok-batch: games: no record converted: the 2 records are in subdirectories; give "
       "-r to take the records of subdirectories too\n"
       "sashirok-batch: 0 converted, 1 failed, 0 skipped\n"},
      {{"-q", "games"},
       1,
       "sashirok-batch: games: no record converted: the 2 records are in subdirectories; give "
       "-r to take the records of subdirectories too\n"},
      // Nothing to convert is nothing wrong, as find and cp -r see it.
      {{"empty"},
       0,
       "sashirok-batch: empty: no record found (.kif .kifu .csa)\n"
       "sashirok-batch: 0 converted, 0 failed, 0 skipped\n"},
      {{"-q", "empty"}, 0, ""},
      {{"-r", "empty", "games"},
       0,
       "sashirok-batch: empty: no record found (.kif .kifu .csa)\n"
       "sashirok-batch: 2 converted, 0 failed, 0 skipped\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Outcome outcome = batch(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.standard_error, c.said);
  }
}

TEST_P(BatchProgram, TwoRecordsForOneKi2RecordAreBothNamed) {
  write_file(root_ / "g.kif", read_file(kGame1));
  write_file(root_ / "g.csa", read_file(kGame2));
  const Outcome outcome = batch({"."});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.standard_error.find(
                "sashirok-batch: ./g.kif: not converted: its KI2 record ./g.ki2 would be that of "
                "./g.csa too; rename one of them, or convert one on its own with -o DIR\n"),
            std::string::npos)
      << outcome.standard_error;
  EXPECT_EQ(read_file(root_ / "g.ki2"), by_hand(kGame2));
}

// The batch with standard error on a terminal (and TERM `term`, none when
// null): what the terminal got.
std::string on_a_terminal(const fs::path& root, const std::vector<std::string>& arguments,
                          const char* term, Way way) {
  posix::PseudoTerminal terminal;
  if (!terminal.open_ok()) return "no terminal";
  std::vector<std::string> words;
  if (way == Way::separate_programs) words.push_back("--separate-programs");
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment{"PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                       "TMPDIR=" + (root / "tmp").string()};
  if (term != nullptr) environment.push_back(std::string("TERM=") + term);
  test::Launch launch{BATCH_PROGRAM, words, environment, root.string()};
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  launch.input = launch.output = nothing;
  launch.error = terminal.slave();
  launch.alarm_seconds = 60;
  test::wait_for_program(test::start_program(launch));
  ::close(nothing);
  return terminal.output();
}

TEST_P(BatchProgram, ProgressRewritesItsLineOnlyWhereTheTerminalKnowsHow) {
  for (int i = 0; i < 3; ++i)
    write_file(root_ / "games" / ("g" + std::to_string(i) + ".kif"), read_file(kGame1));
  const struct {
    const char* term;
    bool rewritten;
  } cases[] = {{"xterm", true}, {"dumb", false}, {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term == nullptr ? "no TERM" : c.term);
    for (const auto& entry : fs::directory_iterator(root_ / "games"))
      if (entry.path().extension() == ".ki2") fs::remove(entry.path());
    const std::string shown = on_a_terminal(root_, {"-j", "1", "games"}, c.term, way_);
    EXPECT_EQ(shown.find("\x1B[K") != std::string::npos, c.rewritten) << shown;
    EXPECT_NE(shown.find("3 converted, 0 failed, 0 skipped"), std::string::npos) << shown;
    if (!c.rewritten) {
      EXPECT_EQ(shown.find('\x1B'), std::string::npos) << shown;
    }
  }
}

// The processes of this user whose environment holds `entry` and that have
// not ended (a zombie that nobody waits for counts as ended).
std::vector<pid_t> processes_with(const std::string& entry) {
  std::vector<pid_t> found;
  for (const auto& process : fs::directory_iterator("/proc")) {
    const std::string name = process.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream environ(process.path() / "environ", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(environ),
                          std::istreambuf_iterator<char>()};
    if (("\0"s + all).find("\0"s + entry + "\0"s) == std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (!has_ended(pid)) found.push_back(pid);
  }
  return found;
}

TEST_F(PoolOfWorkers, AWorkerThatCrashesIsReplacedAndOnlyItsRecordFails) {
  const std::string ki2 = by_hand(kGame1).value();
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("g" + std::to_string(10 + i) + ".kif");
  for (const std::string& name : names) write_file(root_ / name, read_file(kGame1));
  const std::string crash = "SASHIROK_BATCH_TEST_CRASH=g15.kif";
  // One worker, which holds the record after the crashing one too; then
  // three, with records waiting behind the crash.
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    for (const std::string& name : names) fs::remove(root_ / (name.substr(0, 3) + ".ki2"));
    std::vector<std::string> arguments{"-j", jobs};
    arguments.insert(arguments.end(), names.begin(), names.end());
    const Outcome outcome = batch(arguments, {crash});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.standard_error,
              "sashirok-batch: g15.kif: the conversion ended by signal 11 (Segmentation fault)\n"
              "sashirok-batch: 11 converted, 1 failed, 0 skipped\n");
    for (const std::string& name : names) {
      const fs::path output = root_ / (name.substr(0, 3) + ".ki2");
      if (name == "g15.kif")
        EXPECT_FALSE(fs::exists(output));
      else
        EXPECT_EQ(read_file(output), ki2) << name;
    }
  }
}

TEST_F(PoolOfWorkers, ARecordPastTheTimeLimitFailsAndTheOthersGoOn) {
  for (const char* name : {"a.kif", "hangs.kif", "z.kif"})
    write_file(root_ / name, read_file(kGame1));
  // The worker that hangs on it, as on a conversion that never ends, is to
  // be found by this.
  const std::string mark = "SASHIROK_TEST_ROOT=" + root_.string();
  const Outcome outcome = batch({"-j", "1", "--timeout=1", "a.kif", "hangs.kif", "z.kif"},
                                {"SASHIROK_BATCH_TEST_HANG=hangs.kif", mark});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.standard_error,
            "sashirok-batch: hangs.kif: timed out after 1 s\n"
            "sashirok-batch: 2 converted, 1 failed, 0 skipped\n");
  // A new worker took the record after it.
  EXPECT_EQ(read_file(root_ / "z.ki2"), by_hand(kGame1));
  EXPECT_FALSE(fs::exists(root_ / "hangs.ki2"));
  EXPECT_EQ(processes_with(mark), std::vector<pid_t>{});
}

TEST_F(PoolOfWorkers, AWorkerHasItsPipesAndStandardErrorAndNothingElse) {
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "the host does not list descriptors";
  // Records enough for two workers, the last of which hangs one of them;
  // the other waits for more.
  std::vector<std::string> arguments{"-j", "2", "--timeout=0"};
  for (int i = 10; i < 30; ++i) {
    arguments.push_back("g" + std::to_string(i) + ".kif");
    write_file(root_ / arguments.back(), read_file(kGame1));
  }
  arguments.push_back("hangs.csa");
  write_file(root_ / "hangs.csa", read_file(kGame2));
  const std::string mark = "SASHIROK_TEST_ROOT=" + root_.string();
  const pid_t child = start(arguments, {"SASHIROK_BATCH_TEST_HANG=hangs.csa", mark});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<pid_t> workers;
  while ((workers = processes_with(mark)).size() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::erase(workers, child);
  ASSERT_EQ(workers.size(), 2u);
  const std::vector<std::string> expected{"0 pipe", "1 pipe", "2 " + (root_ / "stderr").string()};
  for (const pid_t worker : workers) {
    SCOPED_TRACE(worker);
    // The record a worker reads is left out, as the hung one holds its own.
    // Any other descriptor open for a moment (a sanitizer's runtime reading
    // the process's maps at its start) is gone on a later look; one handed
    // down to the worker stays.
    std::vector<std::string> descriptors;
    for (int look = 0; look < 200 && descriptors != expected; ++look) {
      if (look > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      descriptors.clear();
      for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(worker) + "/fd")) {
        std::error_code gone;
        const std::string target = fs::read_symlink(fd.path(), gone).string();
        if (gone || target.ends_with(".kif") || target.ends_with(".csa")) continue;
        descriptors.push_back(fd.path().filename().string() + " " +
                              (target.starts_with("pipe:") ? "pipe" : target));
      }
      std::sort(descriptors.begin(), descriptors.end());
    }
    EXPECT_EQ(descriptors, expected);
  }
  // An end signal stops the hung worker too.
  ::kill(child, SIGTERM);
  const Outcome outcome = wait(child);
  EXPECT_EQ(outcome.status, -SIGTERM) << outcome.standard_error;
  EXPECT_EQ(processes_with(mark), std::vector<pid_t>{});
}

TEST_F(PoolOfWorkers, OneRecordToStandardOutputAsIconvWorks) {
  const std::string game1 = by_hand(kGame1).value();
  const std::string game2 = by_hand(kGame2).value();
  const fs::path handicap = kSourceDir / "src/record/testdata/handicap.kifu";
  const std::string handicapped = by_hand(handicap).value();
  std::string broken = read_file(kGame1);
  broken.replace(broken.find("(26)"), 4, "(99)");
  const int line =
      1 + static_cast<int>(std::count(broken.begin(), broken.begin() + broken.find("(99)"), '\n'));
  write_file(root_ / "g.kif", read_file(kGame1));
  write_file(root_ / "g.txt", read_file(kGame1));
  write_file(root_ / "h.kifu", read_file(handicap));
  write_file(root_ / "broken.kif", broken);
  const struct {
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string standard_output;
    std::string standard_error;  // its start
  } cases[] = {
      {{"--stdout", "g.kif"}, "", 0, game1, ""},
      {{"-v", "--stdout", "g.kif"}, "", 0, game1, "sashirok-batch: g.kif -> (standard output)\n"},
      {{"--stdout", "-"}, read_file(kGame2), 0, game2, ""},
      // KIF in Shift-JIS and in UTF-8, told from its lines.
      {{"--stdout", "-"}, read_file(kGame1), 0, game1, ""},
      {{"--stdout", "-"}, game1_in_utf8(), 0, game1, ""},
      {{"--stdout", "--format=csa", "-"}, read_file(kGame2), 0, game2, ""},
      {{"--stdout", "--format=kif", "g.txt"}, "", 0, game1, ""},
      // A warning, and the KI2 record all the same.
      {{"--stdout", "h.kifu"},
       "",
       0,
       handicapped,
       "sashirok-batch: h.kifu: converted with a warning\n"},
      {{"--stdout", "g.txt"}, "", 1, "", "sashirok-batch: g.txt: not a record (.kif .kifu .csa)\n"},
      {{"--stdout", "nosuch.kif"},
       "",
       1,
       "",
       "sashirok-batch: nosuch.kif: No such file or directory\n"},
      {{"--stdout", "broken.kif"},
       "",
       1,
       "",
       "sashirok-batch: 棋譜の誤り: broken.kif:" + std::to_string(line) + "行目: "},
      {{"--stdout", "-"},
       broken,
       1,
       "",
       "sashirok-batch: 棋譜の誤り: (standard input):" + std::to_string(line) + "行目: "},
      {{"--stdout", "-"},
       "just some text\n",
       2,
       "",
       "sashirok-batch: cannot tell the format of the record on standard input; give "
       "--format=csa, --format=kif or --format=kifu\n"},
      {{"--stdout", "--format=csa", "-"}, read_file(kGame1), 1, "", "sashirok-batch: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + " " + c.input.substr(0, 20));
    const Outcome outcome = batch(c.arguments, {}, BATCH_PROGRAM, c.input);
    EXPECT_EQ(outcome.status, c.status) << outcome.standard_error;
    EXPECT_EQ(read_file(root_ / "stdout"), c.standard_output);
    if (c.standard_error.empty()) {
      EXPECT_EQ(outcome.standard_error, "");
    } else {
      EXPECT_EQ(outcome.standard_error.rfind(c.standard_error, 0), 0u) << outcome.standard_error;
    }
  }
  // Nothing was written beside the records.
  EXPECT_EQ(files_under(root_ / "hand/ki2"), std::vector<std::string>{"GAME.KI2"});
  for (const char* name : {"g.ki2", "h.ki2", "broken.ki2"}) EXPECT_FALSE(fs::exists(root_ / name));
}

TEST_F(PoolOfWorkers, PathsFromAListOneALineOrEndedByNul) {
  const std::string ki2 = by_hand(kGame1).value();
  for (const char* name : {"games/a b.kif", "games/sub/c.kif", "d.kif", "e.kif"})
    write_file(root_ / name, read_file(kGame1));
  write_file(root_ / "list", "games/a b.kif\n\ngames/sub\n");
  Outcome outcome = batch({"--files-from=list", "d.kif"});
  EXPECT_EQ(outcome.status, 0) << outcome.standard_error;
  EXPECT_NE(outcome.standard_error.find("3 converted, 0 failed"), std::string::npos)
      << outcome.standard_error;
  for (const char* name : {"games/a b.ki2", "games/sub/c.ki2", "d.ki2"})
    EXPECT_EQ(read_file(root_ / name), ki2) << name;

  // From standard input, as find -print0 gives them: a newline is a name's.
  write_file(root_ / "new\nline.kif", read_file(kGame1));
  outcome = batch({"-0", "--files-from", "-"}, {}, BATCH_PROGRAM, "new\nline.kif\0e.kif"s);
  EXPECT_EQ(outcome.status, 0) << outcome.standard_error;
  EXPECT_EQ(read_file(root_ / "new\nline.ki2"), ki2);
  EXPECT_EQ(read_file(root_ / "e.ki2"), ki2);

  outcome = batch({"--files-from=nolist"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.standard_error, "sashirok-batch: nolist: No such file or directory\n");
}

// `program --worker` with standard input and output on pipes: what it is
// given is `input`; its exit status and what it wrote.
std::pair<int, std::string> worker_given(const std::string& input) {
  int to[2], from[2];
  if (::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0) return {-1, ""};
  // The test's own environment, as the batch hands its workers its own.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  test::Launch launch{BATCH_PROGRAM, {"--worker"}, environment, "."};
  launch.input = to[0];
  launch.output = from[1];
  launch.error = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  launch.own_session = false;
  launch.alarm_seconds = 60;
  const pid_t child = test::start_program(launch);
  for (const int fd : {to[0], from[1], launch.error}) ::close(fd);
  [[maybe_unused]] const ssize_t written = ::write(to[1], input.data(), input.size());
  ::close(to[1]);
  const std::string said = test::read_to_end(from[0]);
  const int status = test::wait_for_program(child);
  return {status < 0 ? -1 : status, said};
}

TEST_F(PoolOfWorkers, AWorkerTalksOnlyToTheBatchOverItsPipes) {
  // Not on pipes: a user who typed it.
  write_file(root_ / "in", "");
  Outcome outcome = wait(spawn_plain({"--worker"}));
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.standard_error,
            "sashirok-batch: --worker is only for the worker processes that sashirok-batch "
            "starts itself\n");
  // On pipes, but not the batch's hello: it answers nothing.
  for (const std::string& input :
       {std::string("hello\n"), "\x05\0\0\0J"s, "\x1c\0\0\0Hsashirok-batch worker 9\0\0\0\0"s}) {
    const auto [status, said] = worker_given(input);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(said, "");
  }
  // The hello alone: ready, and an end with standard input.
  const auto [status, said] = worker_given("\x20\0\0\0H\x17\0\0\0sashirok-batch worker 1\0\0\0\0"s);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(said, "\x1c\0\0\0R\x17\0\0\0sashirok-batch worker 1"s);
}

TEST_F(PoolOfWorkers, SaysWhatTheSeparateProgramsSay) {
  // Records of every kind of end, one at a time so that the messages come in
  // order: converted, converted with a warning, refused by the host tool, in
  // another character set, and no record at all.
  std::string broken = read_file(kGame1);
  broken.replace(broken.find("(26)"), 4, "(99)\x1B[2J");
  write_file(root_ / "in/a.kif", read_file(kGame1));
  write_file(root_ / "in/b.csa", read_file(kGame2));
  write_file(root_ / "in/broken 壊れた.kif", broken);
  write_file(root_ / "in/euc.kif", in_charset(game1_in_utf8(), "EUC-JP"));
  write_file(root_ / "in/h.kifu", read_file(kSourceDir / "src/record/testdata/handicap.kifu"));
  write_file(root_ / "in/d.kifu", read_file(kSourceDir / "src/record/testdata/diagram.kif"));
  write_file(root_ / "in/empty.csa", "");
  write_file(root_ / "in/nul.csa", "PI\n+\n+7776FU\0\n"s);
  // The pool takes the next path while a record converts: a refusal comes
  // first, as it does either way.
  const std::vector<std::string> arguments{"-v", "-j", "1", "-o", "out", "nosuch.kif", "in"};
  const Outcome pooled = batch(arguments);
  const std::vector<std::string> pooled_files = files_under(root_ / "out");
  std::vector<std::string> pooled_bytes;
  for (const std::string& file : pooled_files)
    pooled_bytes.push_back(read_file(root_ / "out" / file));
  fs::remove_all(root_ / "out");
  way_ = Way::separate_programs;
  const Outcome separate = batch(arguments);
  EXPECT_EQ(pooled.status, separate.status);
  EXPECT_EQ(pooled.standard_error, separate.standard_error);
  EXPECT_EQ(pooled_files, files_under(root_ / "out"));
  for (std::size_t i = 0; i < pooled_files.size(); ++i)
    EXPECT_EQ(pooled_bytes[i], read_file(root_ / "out" / pooled_files[i])) << pooled_files[i];
  // Both kinds of end are there.
  EXPECT_NE(separate.standard_error.find("converted with a warning"), std::string::npos);
  EXPECT_NE(separate.standard_error.find("EUC-JP"), std::string::npos);
  EXPECT_NE(separate.standard_error.find(" -> "), std::string::npos);
}

}  // namespace
}  // namespace sashirok::batch
