#pragma once
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

// For the tests: a pseudo-terminal pair. The program under test gets the
// slave side; the test types on the master side and reads what was written.
namespace sashirok::posix {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    tcgetattr(slave_, &found_);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) close(slave_);
    close_master();
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool open_ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  void close_master() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // The mode the terminal is found in from now on (what as_found() checks).
  void set_mode(const termios& mode) {
    tcsetattr(slave_, TCSANOW, &mode);
    tcgetattr(slave_, &found_);
  }
  void set_size(int columns, int lines) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(lines);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // Keys typed at the terminal; returns once the program can read them.
  void type(std::string_view bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) return;
    pollfd ready{slave_, POLLIN, 0};
    poll(&ready, 1, 1000);
  }
  // Keys typed at the terminal for a program in another process, which may
  // take them at once.
  void send(std::string_view bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) return;
  }
  // Everything written to the terminal so far and not yet taken. The pair
  // hands bytes over asynchronously: wait until they stop coming.
  std::string output() const {
    std::string bytes;
    char buffer[4096];
    for (int wait_ms = 200;; wait_ms = 20) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, wait_ms) != 1) break;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  bool as_found() const {
    termios now;
    return tcgetattr(slave_, &now) == 0 && same(now, found_);
  }
  static bool same(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
  }
  const termios& found() const { return found_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  termios found_{};
};

}  // namespace sashirok::posix
