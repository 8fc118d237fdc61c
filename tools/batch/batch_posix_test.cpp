// A whole batch in a process of its own (it takes over signals and waits for
// its children), through the pool of workers and through the real programs,
// with the host's fork() replaced.
#include "batch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "test_directory_test_support.h"

namespace sashirok::batch {
namespace {

namespace fs = std::filesystem;

// fork() under a limit of processes, as `ulimit -u` sets one: EAGAIN while
// `process_limit` of the children it started are still there (ended ones not
// yet waited for included, as the host counts them).
unsigned process_limit = 0;
std::vector<pid_t> forked;

// The same for the pool, asked before each worker starts: its workers live
// as long as the batch.
unsigned workers_started = 0;

int worker_under_limit() {
  if (workers_started >= process_limit) {
    std::fputs("(no process to be had)\n", stderr);
    errno = EAGAIN;
    return -1;
  }
  ++workers_started;
  return 0;
}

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

// Through the pool (true) or the separate programs.
class BatchUnderAProcessLimit : public ::testing::TestWithParam<bool> {
 protected:
  BatchUnderAProcessLimit() {
    std::ifstream game(std::string(SASHIROK_SOURCE_DIR) + "/examples/records/game1.kif",
                       std::ios::binary);
    const std::string record{std::istreambuf_iterator<char>(game),
                             std::istreambuf_iterator<char>()};
    // Records enough for the pool to want more than one worker.
    for (int i = 0; i < 30; ++i)
      directory_.write("games/g" + std::to_string(i) + ".kif", record);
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
    std::exit(GetParam() ? run_pool_batch(options_, BATCH_PROGRAM, worker_under_limit)
                         : run_batch(options_, companions_, fork_under_limit));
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

INSTANTIATE_TEST_SUITE_P(BothWays, BatchUnderAProcessLimit, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Pool" : "SeparatePrograms";
                         });

// With the pool, the one worker it could start converts them all.
TEST_P(BatchUnderAProcessLimit, ARecordWaitsForARunningConversionToEnd) {
  EXPECT_EXIT(run(1), ::testing::ExitedWithCode(kAllConverted),
              (GetParam() ? "\\(no process to be had\\)\n" : "") +
                  std::string("sashirok-batch: 30 converted, 0 failed, 0 skipped\n"));
  EXPECT_EQ(converted(), 30);
  EXPECT_TRUE(fs::is_empty(directory_.path() / "tmp"));
}

TEST_P(BatchUnderAProcessLimit, WithNoneRunningTheRecordFailsWithTheCause) {
  options_.paths = {(directory_.path() / "games/g0.kif").string(),
                    (directory_.path() / "games/g1.kif").string()};
  const std::string cause = GetParam()
                                ? "cannot start a worker process: Resource temporarily "
                                  "unavailable\n"
                                : "cannot start sashirok: Resource temporarily unavailable\n";
  EXPECT_EXIT(run(0), ::testing::ExitedWithCode(kSomeFailed),
              "g0.kif: " + cause + ".*g1.kif: " + cause + ".*0 converted, 2 failed, 0 skipped\n");
  EXPECT_EQ(converted(), 0);
  EXPECT_TRUE(fs::is_empty(directory_.path() / "tmp"));
}

// The pool with a program in its workers' place that is no worker: what
// the batch says of the record each was given.
class PoolWithAStrangeWorker : public ::testing::Test {
 protected:
  PoolWithAStrangeWorker() {
    directory_.write("g.kif", "");
    options_.paths = {(directory_.path() / "g.kif").string()};
    options_.jobs = 1;
  }

  std::string worker(const std::string& script) const {
    directory_.write("worker", "#!/bin/sh\n" + script);
    fs::permissions(directory_.path() / "worker", fs::perms::owner_all);
    return (directory_.path() / "worker").string();
  }

  test::TestDirectory directory_;
  Options options_;
};

TEST_F(PoolWithAStrangeWorker, ItsRecordFailsWithWhatHappenedAndNothingIsPlaced) {
  const struct {
    std::string program;  // a script, or a path that is none
    std::string said;
  } cases[] = {
      {"", "g.kif: cannot start a worker process: No such file or directory\n"},
      {"exit 3\n", "g.kif: the conversion ended with status 3\n"},
      // It closes its output and lives on: it is ended, not waited for.
      {"exec >&-; exec sleep 60\n", "g.kif: the conversion ended by signal 9 \\(Killed\\)\n"},
      {"kill -TERM $$\n", "g.kif: the conversion ended by signal 15 \\(Terminated\\)\n"},
      {"printf garbage; exec sleep 60\n",
       "g.kif: the worker process gave an answer that cannot be read\n"},
      // A result before it was given anything.
      {"printf '\\025\\0\\0\\0D\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0'; "
       "exec sleep 60\n",
       "g.kif: the worker process gave an answer that cannot be read\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const std::string program =
        c.program.empty() ? (directory_.path() / "none").string() : worker(c.program);
    EXPECT_EXIT(std::exit(run_pool_batch(options_, program)),
                ::testing::ExitedWithCode(kSomeFailed),
                c.said + ".*0 converted, 1 failed, 0 skipped\n");
    EXPECT_FALSE(fs::exists(directory_.path() / "g.ki2"));
  }
}

}  // namespace
}  // namespace sashirok::batch
