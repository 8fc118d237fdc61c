/*
 * Reads, replaces and removes whole files through POSIX calls. read_file and replace_file return 0
 * or an errno value, which error_text turns into a Japanese message. replace_file sends its bytes
 * through write_all to a temporary file held by a Descriptor, closes it to collect late errors,
 * and only then renames it over the target.
 */
#include "host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sashirok::fumenout {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    // Negative after a failed open or an earlier close(), when there is nothing left to close.
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, telling what went wrong (a late write error shows here).
  int close() {
    const int result = ::close(fd_);
    // Without this the destructor would close the number a second time, by when another open may
    // have been given it.
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take only part: if 4 of 10 bytes went out, the next round sends the other 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

bool is_regular_file(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

int read_file(const std::string& path, std::size_t limit, std::string& bytes) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return errno;
  bytes.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    // Checked before appending, so `bytes` never outgrows the limit; with a limit of 10 and 8
    // held, 3 more give EFBIG and leave the 8. Exactly 10 passes.
    if (bytes.size() + static_cast<std::size_t>(got) > limit) return EFBIG;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

int replace_file(const std::string& path, std::string_view bytes) {
  // A name of our own beside the listing, so that the rename stays within one
  // file system and a half-written listing never stands under its name.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = path + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another attempt number.
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  Descriptor file(fd);
  int error = write_all(file.get(), bytes);
  const int closing = file.close();
  // The first error is the one reported; a failed close counts too and prevents the rename.
  if (error == 0) error = closing;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

std::string error_text(int error) {
  switch (error) {
    case ENOENT:
      return "ファイルがありません";
    case EACCES:
    case EPERM:
      return "アクセスが許可されていません";
    case EISDIR:
      return "ディレクトリです";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "ディスクに空きがありません";
    case EROFS:
      return "書き込み禁止のディスクです";
    case EFBIG:
      return "ファイルが大きすぎます";
    case EIO:
      return "入出力エラーです";
    default:
      return "エラー番号 " + std::to_string(error);
  }
}

}  // namespace sashirok::fumenout
