#include "descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

namespace sashirok::batch {
namespace {

// Descriptors far above the test program's own, so that marking them leaves
// the rest of the program alone: one below the first marked, the first, and
// one well beyond it.
constexpr int kBelow = 299, kFirst = 300, kBeyond = 900;

class CloseOnExec : public ::testing::Test {
 protected:
  void SetUp() override {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur <= static_cast<rlim_t>(kBeyond)) {
      limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, kBeyond + 1);
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    for (const int fd : {kBelow, kFirst, kBeyond})
      if (::dup2(ends[0], fd) != fd) GTEST_SKIP() << "no descriptor " << fd << " to be had";
    ::close(ends[0]);
    ::close(ends[1]);
  }
  void TearDown() override {
    for (const int fd : {kBelow, kFirst, kBeyond}) ::close(fd);
  }

  // Each still open, and marked from kFirst on only.
  static void expect_marked() {
    for (const int fd : {kBelow, kFirst, kBeyond}) {
      const int flags = ::fcntl(fd, F_GETFD);
      ASSERT_GE(flags, 0) << fd << " was closed";
      EXPECT_EQ((flags & FD_CLOEXEC) != 0, fd >= kFirst) << fd;
    }
  }
};

TEST_F(CloseOnExec, TheHostsWayMarksFromTheFirstOnAndClosesNothing) {
  close_on_exec_from(kFirst);
  expect_marked();
}

TEST_F(CloseOnExec, ByTheListOfOpenDescriptors) {
  const char* listing = std::filesystem::exists("/proc/self/fd") ? "/proc/self/fd" : "/dev/fd";
  ASSERT_TRUE(close_on_exec_by_listing(kFirst, listing));
  expect_marked();
  EXPECT_FALSE(close_on_exec_by_listing(kFirst, "/nonexistent/fd"));
}

TEST_F(CloseOnExec, ByTryingEachUpToTheLimit) {
  close_on_exec_by_trying(kFirst);
  expect_marked();
}

}  // namespace
}  // namespace sashirok::batch
