/*
 * Makes a world on a POSIX host: a directory holding a link to the helper programs, two
 * subdirectories, the example records and a settings file. host_tool_directory finds where that
 * link should point, why_no_world_there tests the path before anything is made, and make_world
 * does the making. The last two answer with an empty string when all is well and with a message
 * otherwise. make_world hands what it creates inside the world to a Made object, which removes it
 * again on an early return, so keep() must come only after the last step has succeeded.
 */
#include "world_init.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/dos_names.h"
#include "platform/posix/host_calls.h"
#include "platform/posix/terminal_text.h"
#include "platform/program_text.h"
#include "platform/shown_text.h"
#include "platform/user_language.h"
#include "settings_writer.h"

namespace sashirok::settings_tool {

namespace {

namespace fs = std::filesystem;

using platform::fill;
using platform::text;

constexpr char kHostTool[] = "fumenout";
constexpr char kInstalledHelpers[] = "../libexec/sashirok";
constexpr char kSettingsFile[] = "sashirok.env";
// O_EXCL makes the open fail when the name exists, even as a dangling link, so no existing file is
// ever overwritten.
constexpr int kNew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
constexpr int kDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::optional<std::string> real_path(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

// stat follows links, so a link to a program counts as one. The S_ISREG test is needed because a
// searchable directory passes X_OK too.
bool is_program(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::string because(std::string_view what, int error) {
  return std::string(what) + ": " + platform::error_text(error);
}

// Why an entry of the world could not be made.
std::string not_made(std::string_view entry, int error) {
  return fill(text("cannot be made a world: %s"), {because(entry, error)});
}

// Whether `path` is a directory with nothing in it.
bool is_empty_directory(const std::string& path) {
  DIR* directory = ::opendir(path.c_str());
  // A directory that cannot be opened counts as not empty, so make_world refuses it.
  if (directory == nullptr) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(directory);
  return empty;
}

// What one world's making has made, taken away again unless it is kept.
class Made {
 public:
  Made() = default;
  // The order matters. Entries go newest first, so that a directory is empty when its turn comes;
  // the descriptors close only after that, because the entries are named relative to them; the top
  // directory goes last. rmdir takes only an empty directory, so anything another process put
  // there stays. When the world's directory existed beforehand, top_ is empty and the directory is
  // left alone.
  ~Made() {
    if (kept_) return;
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
      ::unlinkat(entry->at, entry->name.c_str(), entry->directory ? AT_REMOVEDIR : 0);
    for (const int fd : descriptors_) ::close(fd);
    if (!top_.empty()) ::rmdir(top_.c_str());
  }
  Made(const Made&) = delete;
  Made& operator=(const Made&) = delete;

  void top(const std::string& path) { top_ = path; }
  // Call this only once the entry has really been made, or the destructor could remove something
  // that belongs to another. `at` must stay open until the destructor has run, which descriptor()
  // sees to.
  void entry(int at, std::string name, bool directory) {
    entries_.push_back({at, std::move(name), directory});
  }
  // Takes over the closing of `fd` and hands it back, so that an open call can be wrapped in
  // place. A failed open passes through as a negative number with its errno untouched.
  int descriptor(int fd) {
    if (fd >= 0) descriptors_.push_back(fd);
    return fd;
  }
  void keep() {
    for (const int fd : descriptors_) ::close(fd);
    descriptors_.clear();
    kept_ = true;
  }

 private:
  struct Entry {
    int at;
    std::string name;
    bool directory;
  };
  std::vector<Entry> entries_;
  std::vector<int> descriptors_;
  std::string top_;
  bool kept_ = false;
};

// A new file `name` in the directory open as `at`, holding `bytes`; an
// errno on failure.
int write_new_file(int at, const std::string& name, std::string_view bytes, Made& made) {
  const int fd = ::openat(at, name.c_str(), kNew, 0666);
  if (fd < 0) return errno;
  // Registered before the first byte is written, so that a half-written file is removed too.
  made.entry(at, name, false);
  const posix::Written written = posix::write_all(fd, bytes);
  // Closed whatever the write gave, since a delayed write error may only show here. An error from
  // the write itself takes precedence.
  const int close_error = ::close(fd) == 0 ? 0 : errno;
  if (written.error != 0) return written.error;
  // A short write without an errno still has to give a nonzero result, as 0 means success to the
  // caller.
  if (written.count < bytes.size()) return ENOSPC;
  return close_error;
}

}  // namespace

// Looks beside the program first, then in the installed layout: /usr/bin leads to
// /usr/bin/../libexec/sashirok, which real_path turns into /usr/libexec/sashirok.
std::optional<std::string> host_tool_directory(const std::string& own_directory) {
  for (const std::string& place : {own_directory, own_directory + "/" + kInstalledHelpers})
    if (is_program(place + "/" + kHostTool)) return real_path(place);
  return std::nullopt;
}

std::string why_no_world_there(const std::string& directory) {
  std::error_code error;
  // The part of the path that exists, as the host resolves it, and the rest
  // as it is to be made.
  fs::path existing = fs::absolute(directory, error).lexically_normal();
  std::vector<fs::path> rest;
  // Peels missing names off the end: for /home/u/a/b where only /home/u exists, `rest` becomes a,
  // b. The empty filename left by a trailing slash is dropped, and the loop stops at the root.
  while (existing.has_relative_path() &&
         (existing.filename().empty() || !fs::exists(existing, error))) {
    if (!existing.filename().empty()) rest.insert(rest.begin(), existing.filename());
    existing = existing.parent_path();
  }
  const std::optional<std::string> real = real_path(existing.string());
  fs::path whole = real ? fs::path(*real) : existing;
  for (const fs::path& part : rest) whole /= part;
  for (const fs::path& part : whole.relative_path()) {
    const std::string name = part.string();
    if (name.empty()) continue;
    // A name that cannot be put into Shift-JIS is tested by its own bytes instead.
    if (platform::dos_component(posix::utf8_to_sjis(name).value_or(name))) continue;
    return fill(text("is no place for sashirok: the component %1$s of %2$s has no 8.3 form; "
                     "make the world where every directory on the way has one, such as "
                     "~/shogi"),
                {"\"" + platform::shown_utf8(name) + "\"",
                 "\"" + platform::shown_utf8(whole.string()) + "\""});
  }
  return std::string();
}

std::string make_world(const std::string& named, const std::string& helpers) {
  // "w/" and "w" alike.
  fs::path target = fs::path(named).lexically_normal();
  // The root also has an empty filename, but no relative path, and so stays as it is.
  if (target.filename().empty() && target.has_relative_path()) target = target.parent_path();
  const std::string directory = target.string();
  Made made;
  struct stat info;
  if (::stat(directory.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) return text("exists and is not a directory");
    if (!is_empty_directory(directory))
      return text("exists and is not empty: a world is made only in a new or empty directory");
  } else if (errno != ENOENT) {
    return because(text("cannot be looked at"), errno);
  } else {
    std::error_code error;
    const fs::path parent = fs::path(directory).parent_path();
    if (!parent.empty()) fs::create_directories(parent, error);
    if (error) return not_made(platform::shown_utf8(parent.string()), error.value());
    // mkdir fails if the directory has appeared since the stat, so top() only ever gets a
    // directory made by this run. Parents made above are not registered and stay after a later
    // failure.
    if (::mkdir(directory.c_str(), 0777) != 0) return because(text("cannot be made"), errno);
    made.top(directory);
  }
  // Everything inside is made through this directory's descriptor, none
  // by a path that a link put there meanwhile could turn elsewhere.
  const int world = made.descriptor(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (world < 0) return because(text("cannot be opened"), errno);

  // The link stores `helpers` as given, so a relative path would be resolved from the world's
  // directory.
  if (::symlinkat(helpers.c_str(), world, kWorldHelpers) != 0)
    return not_made(kWorldHelpers, errno);
  // Registered as no directory, so that undoing removes the link itself and not what it points to.
  made.entry(world, kWorldHelpers, false);
  for (const char* name : {kWorldRecords, kWorldKi2}) {
    if (::mkdirat(world, name, 0777) != 0) return not_made(name, errno);
    made.entry(world, name, true);
  }
  const int records = made.descriptor(::openat(world, kWorldRecords, kDirectory));
  if (records < 0) return not_made(kWorldRecords, errno);
  for (const ExampleRecord& record : example_records()) {
    const std::string name(record.name);
    if (const int error = write_new_file(records, name, record.bytes, made); error != 0)
      return not_made(std::string(kWorldRecords) + "/" + name, error);
  }
  // The settings name the three directories relative to the world, as in "bin/".
  const std::string settings =
      settings_file_bytes(std::string(kWorldHelpers) + "/", std::string(kWorldRecords) + "/",
                          std::string(kWorldKi2) + "/");
  if (const int error = write_new_file(world, kSettingsFile, settings, made); error != 0)
    return not_made(kSettingsFile, error);
  made.keep();
  return std::string();
}

}  // namespace sashirok::settings_tool
