#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <optional>

#include "platform/host_errors.h"
#include "platform/posix/host_calls.h"
#include "platform/posix/name_cache.h"
#include "platform/posix/terminal_mode.h"
#include "platform/terminated.h"

namespace sashirok::posix {

using platform::FileResult;
using Status = HostLocation::Status;

namespace {

// The old system's read-only attribute: no write permission bit at all. Root
// could still write such a file; the old system would not have.
bool is_read_only(const struct stat& info) { return (info.st_mode & 0222) == 0; }

// After a call that a signal interrupted: an end signal ends the run rather
// than the call being made again (an open of a FIFO waits for a writer).
void look_for_end() {
  if (const int signal = end_signal(); signal != 0) throw platform::Terminated(signal);
}

// ::read(2); after a read that an end signal interrupted, the end of the run.
ssize_t read_looking_for_end(int fd, void* buffer, std::size_t size) {
  const ssize_t got = ::read(fd, buffer, size);
  if (got < 0 && errno == EINTR) look_for_end();
  return got;
}

int open_retrying(const std::string& path, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EINTR) return fd;
    look_for_end();
  }
}

// Whether an open with O_NOFOLLOW refused with `error` because the last
// component of `path` is a symbolic link (ELOOP; EMLINK on FreeBSD, EFTYPE on
// NetBSD). The open's flag did the refusing; this only tells it apart from a
// loop on the way.
bool refused_as_link(int error, const std::string& path) {
  bool link_error = error == ELOOP || error == EMLINK;
#ifdef EFTYPE
  link_error = link_error || error == EFTYPE;
#endif
  struct stat info;
  return link_error && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

FileResult PosixFileServices::refuse(dos::Error code, dos::Error extended) {
  extended_ = extended;
  return FileResult::refusal(code);
}

// The one place where the host's errno becomes the old system's codes.
FileResult PosixFileServices::fail(int error, Call call) {
  using dos::Error;
  using Kind = FileResult::Kind;
  constexpr unsigned kOpenRead = 1u << static_cast<unsigned>(Call::open_read);
  constexpr unsigned kOpenWrite = 1u << static_cast<unsigned>(Call::open_write);
  constexpr unsigned kCreate = 1u << static_cast<unsigned>(Call::create);
  constexpr unsigned kRead = 1u << static_cast<unsigned>(Call::read);
  constexpr unsigned kWrite = 1u << static_cast<unsigned>(Call::write);
  constexpr unsigned kClose = 1u << static_cast<unsigned>(Call::close);
  constexpr unsigned kAny = kOpenRead | kOpenWrite | kCreate | kRead | kWrite | kClose;
  constexpr unsigned kReading = kOpenRead | kRead;
  constexpr unsigned kWriting = kAny & ~kReading;
  constexpr auto refused = Kind::refused;
  constexpr auto critical = Kind::critical;
  constexpr auto code = [](auto value) { return static_cast<std::uint8_t>(value); };

  static const platform::HostErrorRow<int> kRows[] = {
      // A missing directory on the way is found out by the lookup, which
      // answers path not found before any call is made.
      {ENOENT, kAny, refused, code(Error::file_not_found), Error::file_not_found},
      {ENOTDIR, kAny, refused, code(Error::path_not_found), Error::path_not_found},
      {ELOOP, kAny, refused, code(Error::path_not_found), Error::path_not_found},
      {ENAMETOOLONG, kAny, refused, code(Error::path_not_found), Error::path_not_found},
      {EACCES, kAny, refused, code(Error::access_denied), Error::access_denied},
      {EPERM, kAny, refused, code(Error::access_denied), Error::access_denied},
      {EISDIR, kAny, refused, code(Error::access_denied), Error::access_denied},
      {EMFILE, kAny, refused, code(Error::too_many_open_files), Error::too_many_open_files},
      {ENFILE, kAny, refused, code(Error::too_many_open_files), Error::too_many_open_files},
      {ENOSPC, kWrite, Kind::done, 0, Error::none},
      {EDQUOT, kWrite, Kind::done, 0, Error::none},
      {EFBIG, kWrite, Kind::done, 0, Error::none},
      {ENOSPC, kAny & ~kWrite, refused, code(Error::access_denied), Error::cannot_make},
      {EDQUOT, kAny & ~kWrite, refused, code(Error::access_denied), Error::cannot_make},
      {EROFS, kAny, critical, code(dos::Critical::write_protect), Error::write_protect},
      {EIO, kReading, critical, code(dos::Critical::read_fault), Error::read_fault},
      {EIO, kWriting, critical, code(dos::Critical::write_fault), Error::write_fault},
      {ENXIO, kAny, critical, code(dos::Critical::not_ready), Error::not_ready},
      {ENODEV, kAny, critical, code(dos::Critical::not_ready), Error::not_ready},
#ifdef ENOMEDIUM
      {ENOMEDIUM, kAny, critical, code(dos::Critical::not_ready), Error::not_ready},
#endif
#ifdef EMEDIUMTYPE
      {EMEDIUMTYPE, kAny, critical, code(dos::Critical::unknown_media), Error::unknown_media},
#endif
      {ETXTBSY, kAny, refused, code(Error::access_denied), Error::sharing_violation},
      {EAGAIN, kAny, refused, code(Error::access_denied), Error::lock_violation},
      {EWOULDBLOCK, kAny, refused, code(Error::access_denied), Error::lock_violation},
      {EBADF, kAny, refused, code(Error::invalid_handle), Error::invalid_handle},
  };
  // Anything else the host may say is a refusal the user can act on like
  // one of access: the run fails with a file access error.
  return platform::result_of_host_error(kRows, error, static_cast<unsigned>(call), extended_);
}

FileResult PosixFileServices::refuse_location(const HostLocation& location, Call call) {
  switch (location.status) {
    case Status::missing:
      return refuse(dos::Error::file_not_found, dos::Error::file_not_found);
    case Status::failed:
      return fail(location.error, call);
    default:
      return refuse(dos::Error::path_not_found, dos::Error::path_not_found);
  }
}

// What the old system's attributes forbid for an existing entry: any open of
// a directory, writing a read-only file. Nothing when the host should decide.
std::optional<FileResult> PosixFileServices::refuse_existing(const std::string& path,
                                                             platform::Access access) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (S_ISDIR(info.st_mode) || (access == platform::Access::write && is_read_only(info)))
    return refuse(dos::Error::access_denied, dos::Error::access_denied);
  return std::nullopt;
}

// Only a file is read ahead: a pipe or a device would be asked for bytes that
// nobody wanted yet. Without the memory for it, the file is read as asked.
void PosixFileServices::read_ahead_if_file(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
  try {
    read_ahead_.insert_or_assign(fd, ReadAhead());
  } catch (const std::bad_alloc&) {
    read_ahead_.erase(fd);
  }
}

FileResult PosixFileServices::refuse_write(int error, const std::string& path, Call call) {
  if (refused_as_link(error, path))
    return refuse(dos::Error::access_denied, dos::Error::access_denied);
  return fail(error, call);
}

FileResult PosixFileServices::open(std::string_view name, platform::Access access,
                                   platform::Handle& handle) {
  const bool reading = access == platform::Access::read;
  const Call call = reading ? Call::open_read : Call::open_write;
  const HostLocation location = names_.locate(name, LookFor::file);
  if (location.status != Status::found) return refuse_location(location, call);
  if (std::optional<FileResult> refused = refuse_existing(location.path, access)) return *refused;
  // No O_TRUNC: the old contents stay until the system cuts the file. A file
  // is read through a link, but never written through one: the link could
  // lead anywhere outside the directory.
  const int fd = open_retrying(location.path, reading ? O_RDONLY : O_WRONLY | O_NOFOLLOW);
  if (fd < 0) return reading ? fail(errno, call) : refuse_write(errno, location.path, call);
  handle = fd;
  if (reading) read_ahead_if_file(fd);
  return FileResult::ok();
}

FileResult PosixFileServices::create(std::string_view name, platform::Handle& handle) {
  const HostLocation location = names_.locate(name, LookFor::file);
  const bool found = location.status == Status::found;
  if (found) {
    if (std::optional<FileResult> refused = refuse_existing(location.path, platform::Access::write))
      return *refused;
  } else if (location.status != Status::missing) {
    return refuse_location(location, Call::create);
  } else if (location.path.empty()) {
    return refuse(dos::Error::access_denied, dos::Error::cannot_make);
  }
  // Never through a link, dangling or not. Where there was no entry, only a
  // new file is made: whatever appeared there since it was looked for (a
  // link, a file) is refused rather than followed or emptied.
  const int fd = open_retrying(location.path,
                               O_WRONLY | O_CREAT | O_NOFOLLOW | (found ? O_TRUNC : O_EXCL), 0666);
  const int error = errno;
  // What was remembered of the directory may no longer hold.
  const std::size_t slash = location.path.rfind('/');
  forget_changes_in(slash == 0 ? std::string("/") : location.path.substr(0, slash));
  if (fd < 0) {
    if (error == EEXIST) return refuse(dos::Error::access_denied, dos::Error::access_denied);
    return refuse_write(error, location.path, Call::create);
  }
  handle = fd;
  return FileResult::ok();
}

FileResult PosixFileServices::read(platform::Handle handle, char* buffer, std::size_t size,
                                   std::size_t& count) {
  // The old system's read comes back short only at the end of the file, so
  // a pipe's short reads are gathered.
  const auto ahead = read_ahead_.find(handle);
  const int error = ahead != read_ahead_.end()
                        ? ahead->second.read(handle, buffer, size, count, read_looking_for_end)
                        : read_gathering(handle, buffer, size, count, read_looking_for_end);
  return error == 0 ? FileResult::ok() : fail(error, Call::read);
}

FileResult PosixFileServices::write(platform::Handle handle, const char* bytes, std::size_t size,
                                    std::size_t& taken) {
  taken = 0;
  if (size == 0) {
    struct stat info;
    if (::fstat(handle, &info) != 0) return fail(errno, Call::write);
    // A device or a pipe has no end to set.
    if (!S_ISREG(info.st_mode)) return FileResult::ok();
    const off_t at = ::lseek(handle, 0, SEEK_CUR);
    if (at < 0) return fail(errno, Call::write);
    // A file that already ends here is left as it is: a cut at its own end
    // changes nothing, and ext4 takes any cut for a rewrite whose blocks it
    // writes out as soon as the file is closed.
    if (info.st_size == at) return FileResult::ok();
    while (::ftruncate(handle, at) != 0) {
      if (errno != EINTR) return fail(errno, Call::write);
      look_for_end();
    }
    return FileResult::ok();
  }
  const Written written = write_all(handle, std::string_view(bytes, size), look_for_end);
  taken = written.count;
  return written.error == 0 ? FileResult::ok() : fail(written.error, Call::write);
}

FileResult PosixFileServices::close(platform::Handle handle) {
  read_ahead_.erase(handle);
  // After EINTR the descriptor is gone all the same.
  if (::close(handle) != 0 && errno != EINTR) return fail(errno, Call::close);
  return FileResult::ok();
}

FileResult PosixFileServices::current_directory(char drive, std::string& directory) {
  const FileResult result = names_.current_directory(drive, directory);
  if (!result.done()) extended_ = result.error();
  return result;
}

}  // namespace sashirok::posix
