// The batch's files on POSIX: opendir(), stat(), read().
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "batch_files.h"
#include "platform/user_language.h"

namespace sashirok::batch::files {

// Answers the batch's questions about files with plain POSIX calls; paths are bytes here, so the
// path and list helpers hand them back unchanged. No state is kept between calls, and look_at,
// names_in and read_whole report a failed call as its errno. look_at asks stat() first, which
// follows links, and lstat() only to learn whether the path itself is a link.
Entry look_at(const std::string& path) {
  Entry entry;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    entry.error = errno;
    struct stat link;
    // lstat() looks at the link itself, so it succeeds where stat() failed on the target; a name
    // that does not exist at all fails both.
    entry.dangling_link = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    return entry;
  }
  // Built from the target's inode and device, so hard links and symbolic links to one file give
  // the same number.
  entry.id =
      static_cast<std::uint64_t>(info.st_ino) * 1000003u ^ static_cast<std::uint64_t>(info.st_dev);
  if (S_ISDIR(info.st_mode)) {
    struct stat link;
    entry.kind = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? Kind::directory_link
                                                                            : Kind::directory;
  } else if (S_ISREG(info.st_mode)) {
    entry.kind = Kind::file;
  } else {
    entry.kind = Kind::other;
    if (S_ISFIFO(info.st_mode))
      entry.other = Other::fifo;
    else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
      entry.other = Other::device;
    else if (S_ISSOCK(info.st_mode))
      entry.other = Other::socket;
  }
  return entry;
}

int names_in(const std::string& path, std::vector<std::string>& names,
             bool (*wanted)(std::string_view name)) {
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return errno;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
#ifdef DT_REG
    // Only entries reported as regular files are filtered; links, directories and entries of
    // unknown type pass, so names may hold unwanted ones.
    if (entry->d_type == DT_REG && !wanted(name)) continue;
#endif
    names.emplace_back(name);
  }
  ::closedir(directory);
  return 0;
}

char separator() { return '/'; }

bool is_separator(char c) { return c == '/'; }

std::filesystem::path fs_path(const std::string& path) { return std::filesystem::path(path); }

std::string path_text(const std::filesystem::path& path) { return path.string(); }

std::string name_key(std::string path) { return path; }

int read_whole(const std::string& path, std::string& bytes) {
  const bool standard_input = path == "-";
  const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) error = errno;
    if (count <= 0) break;
    // Appended to what bytes already holds; after a read error the part read so far stays there.
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  if (!standard_input) ::close(fd);
  return error;
}

std::string list_text(std::string bytes) { return bytes; }

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

unsigned terminal_columns(int fd) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void write_text(int fd, std::string_view text) {
  const std::string bytes = platform::in_user_codeset(text);
  std::size_t written = 0;
  // write() may take only part of the text, so the loop goes on from the first byte not yet
  // written.
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // nobody reads standard error any more
    written += static_cast<std::size_t>(count);
  }
}

}  // namespace sashirok::batch::files
