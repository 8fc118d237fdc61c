#pragma once
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The host's calls carried out whole: a program run to its end, bytes written
// in full. For the program and its helper programs alike.
namespace sashirok::posix {

// How a program started and waited for ended.
struct ProgramEnd {
  int start_error = 0;  // the errno that kept it from starting; 0 when it ran
  int wait_error = 0;   // the errno of a wait that failed for good
  int status = 0;       // as waitpid() gives it, when it ran and was waited for
  bool ran() const { return start_error == 0 && wait_error == 0; }
};

// Starts the program at host path `path` with `arguments` (the first is its
// name for itself), in this process's working directory and environment, and
// waits for its end; a wait that a signal cut short is waited again. The
// signals of `default_signals`, when given, the program gets with their
// default action.
ProgramEnd spawn_and_wait(const std::string& path, std::vector<std::string> arguments,
                          const sigset_t* default_signals = nullptr);

struct Written {
  std::size_t count = 0;  // bytes taken
  int error = 0;          // the errno that stopped the writing, or 0
};

// Writes all of `bytes` to `fd`, again after a write that a signal cut short
// (`after_interrupt`, when given, runs first and may throw to give up). Stops
// early, without an error, at a write that takes nothing.
Written write_all(int fd, std::string_view bytes, void (*after_interrupt)() = nullptr);

// A descriptor closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes it now: the errno of a close that failed (a late write error
  // shows here), else 0. A close cut short by a signal has closed it.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace sashirok::posix
