// A whole batch in a process of its own (it takes over signals and waits for
// any child), over the real programs, with the host's fork() replaced.
#include "batch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "batch_test_directory.h"

namespace sashirok::batch {
namespace {

namespace fs = std::filesystem;

// fork() under a limit of processes, as `ulimit -u` sets one: EAGAIN while
// `process_limit` of the children it started are still there (ended ones not
// yet waited for included, as the host counts them).
unsigned process_limit = 0;
std::vector<pid_t> forked;

pid_t fork_under_limit() {
  unsigned alive = 0;
  for (const pid_t pid : forked) alive += ::kill(pid, 0) == 0;
  if (alive >= process_limit) {
    errno = EAGAIN;
    return -1;
  }
  const pid_t pid = ::fork();
  if (pid > 0) forked.push_back(pid);
  return pid;
}

class BatchUnderAProcessLimit : public ::testing::Test {
 protected:
  BatchUnderAProcessLimit() {
    std::ifstream game(std::string(SASHIROK_SOURCE_DIR) + "/examples/records/game1.kif",
                       std::ios::binary);
    const std::string record{std::istreambuf_iterator<char>(game),
                             std::istreambuf_iterator<char>()};
    for (int i = 0; i < 6; ++i) directory_.write("games/g" + std::to_string(i) + ".kif", record);
    fs::create_directory(directory_.path() / "tmp");
    std::string missing;
    companions_ = find_companions(SASHIROK_BIN_DIR, missing).value();
    options_.paths = {(directory_.path() / "games").string()};
    options_.jobs = 3;
  }

  // The batch's exit status, in a child process that ends with it.
  void run(unsigned limit) const {
    ::setenv("TMPDIR", (directory_.path() / "tmp").c_str(), 1);
    process_limit = limit;
    std::exit(run_batch(options_, companions_, fork_under_limit));
  }

  int converted() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(directory_.path() / "games"))
      count += entry.path().extension() == ".ki2";
    return count;
  }

  test::TestDirectory directory_;
  Companions companions_;
  Options options_;
};

TEST_F(BatchUnderAProcessLimit, ARecordWaitsForARunningConversionToEnd) {
  EXPECT_EXIT(run(1), ::testing::ExitedWithCode(kAllConverted),
              "sashirok-batch: 6 converted, 0 failed, 0 skipped\n");
  EXPECT_EQ(converted(), 6);
  EXPECT_TRUE(fs::is_empty(directory_.path() / "tmp"));
}

TEST_F(BatchUnderAProcessLimit, WithNoneRunningTheRecordFailsWithTheCause) {
  options_.paths = {(directory_.path() / "games/g0.kif").string(),
                    (directory_.path() / "games/g1.kif").string()};
  EXPECT_EXIT(run(0), ::testing::ExitedWithCode(kSomeFailed),
              "g0.kif: cannot start sashirok: Resource temporarily unavailable\n"
              ".*g1.kif: cannot start sashirok: Resource temporarily unavailable\n"
              ".*0 converted, 2 failed, 0 skipped\n");
  EXPECT_EQ(converted(), 0);
  EXPECT_TRUE(fs::is_empty(directory_.path() / "tmp"));
}

}  // namespace
}  // namespace sashirok::batch
