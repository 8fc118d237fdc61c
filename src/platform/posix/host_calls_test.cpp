#include "platform/posix/host_calls.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace sashirok::posix {
namespace {

TEST(HostCallsTest, SpawnAndWaitGivesTheProgramsEnd) {
  const ProgramEnd exited = spawn_and_wait("/bin/sh", {"sh", "-c", "exit 3"});
  ASSERT_TRUE(exited.ran());
  EXPECT_TRUE(WIFEXITED(exited.status));
  EXPECT_EQ(WEXITSTATUS(exited.status), 3);

  const ProgramEnd missing = spawn_and_wait("/nonexistent/program", {"program"});
  EXPECT_FALSE(missing.ran());
  EXPECT_EQ(missing.start_error, ENOENT);
}

// A signal this process ignores stays ignored in the program unless it is
// one of the defaults.
TEST(HostCallsTest, TheDefaultSignalsAreTheProgramsDefaults) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGUSR1, &ignore, &old);
  const std::vector<std::string> raising = {"sh", "-c", "kill -USR1 $$; exit 0"};
  const ProgramEnd inherited = spawn_and_wait("/bin/sh", raising);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGUSR1);
  const ProgramEnd defaulted = spawn_and_wait("/bin/sh", raising, &defaults);
  ::sigaction(SIGUSR1, &old, nullptr);

  EXPECT_TRUE(WIFEXITED(inherited.status));
  ASSERT_TRUE(WIFSIGNALED(defaulted.status));
  EXPECT_EQ(WTERMSIG(defaulted.status), SIGUSR1);
}

TEST(HostCallsTest, WriteAllWritesEveryByteOrTellsWhy) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string bytes(3000, 'x');
  const Written written = write_all(ends[1], bytes);
  EXPECT_EQ(written.count, bytes.size());
  EXPECT_EQ(written.error, 0);
  std::string back(bytes.size(), '\0');
  EXPECT_EQ(::read(ends[0], back.data(), back.size()), static_cast<ssize_t>(back.size()));
  EXPECT_EQ(back, bytes);
  ::close(ends[0]);
  ::close(ends[1]);

  const Written refused = write_all(ends[1], "late");  // closed
  EXPECT_EQ(refused.count, 0u);
  EXPECT_EQ(refused.error, EBADF);
}

}  // namespace
}  // namespace sashirok::posix
