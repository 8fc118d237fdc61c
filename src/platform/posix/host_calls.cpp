#include "platform/posix/host_calls.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace sashirok::posix {

ProgramEnd spawn_and_wait(const std::string& path, std::vector<std::string> arguments,
                          const sigset_t* default_signals) {
  ProgramEnd end;
  posix_spawnattr_t attributes;
  if ((end.start_error = posix_spawnattr_init(&attributes)) != 0) return end;
  if (default_signals != nullptr) {
    posix_spawnattr_setsigdefault(&attributes, default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  end.start_error = posix_spawn(&child, path.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (end.start_error != 0) return end;
  while (::waitpid(child, &end.status, 0) < 0) {
    if (errno != EINTR) {
      end.wait_error = errno;
      break;
    }
  }
  return end;
}

Written write_all(int fd, std::string_view bytes, void (*after_interrupt)()) {
  Written written;
  while (written.count < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + written.count, bytes.size() - written.count);
    if (put > 0) {
      written.count += static_cast<std::size_t>(put);
    } else if (put == 0) {
      break;
    } else if (errno == EINTR) {
      if (after_interrupt != nullptr) after_interrupt();
    } else {
      written.error = errno;
      break;
    }
  }
  return written;
}

}  // namespace sashirok::posix
