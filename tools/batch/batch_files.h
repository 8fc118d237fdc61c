#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// What the batch asks of the host's files besides the pool (pool_host.h):
// the walk over directories, the list of paths, the terminal of the
// messages. Paths are UTF-8 on every host. One definition per host
// (batch_files_posix.cpp, batch_files_win32.cpp).
namespace sashirok::batch::files {

enum class Kind { missing, directory, directory_link, file, other };
// What an entry of Kind::other is, for the message that skips it.
enum class Other { none, fifo, device, socket };

struct Entry {
  Kind kind = Kind::missing;
  Other other = Other::none;
  // Missing because it is a symbolic link that leads to nothing.
  bool dangling_link = false;
  // A number of the file itself (device and inode, volume and file index),
  // the same for every path that leads to it.
  std::uint64_t id = 0;
  int error = 0;  // the errno of a missing one
};

// The entry at `path`, links followed.
Entry look_at(const std::string& path);

// The names in `path` but . and .., in any order; an errno on failure. A
// regular file for which `wanted` is false may be left out where the host
// tells without a look at it.
int names_in(const std::string& path, std::vector<std::string>& names,
             bool (*wanted)(std::string_view name));

// The separator the host's messages show between a directory and a name.
char separator();
// Whether `c` separates the components of a path on this host.
bool is_separator(char c);

// A path for std::filesystem and back, byte for byte in UTF-8.
std::filesystem::path fs_path(const std::string& path);
std::string path_text(const std::filesystem::path& path);

// `path` as the host's file system compares names, so that two paths that
// name one file give one text: as it is on POSIX; on Windows, whose names
// are the same whatever their case, in upper case as the file system folds
// it.
std::string name_key(std::string path);

// The whole of the file `path` ("-": standard input): 0, or an errno.
int read_whole(const std::string& path, std::string& bytes);

// The paths of a list (--files-from) as UTF-8: on POSIX the bytes as they
// are, as names are bytes there; on Windows UTF-8 as it is (without a byte
// order mark), else the ANSI code page's text that `dir /b >list` writes,
// its lines' CR LF as LF.
std::string list_text(std::string bytes);

// Whether standard error is a terminal (a console on Windows).
bool standard_error_is_terminal();
// The columns of the terminal at `fd`; 0 where it does not tell.
unsigned terminal_columns(int fd);
// Writes the UTF-8 `text` to `fd` as the host shows text there (the user's
// character set; a Windows console gets it as UTF-16); nothing when nobody
// reads it any more.
void write_text(int fd, std::string_view text);

}  // namespace sashirok::batch::files
