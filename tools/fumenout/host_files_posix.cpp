#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "host_files.h"
#include "platform/posix/host_calls.h"
#include "platform/posix/host_names.h"
#include "platform/posix/name_cache.h"

namespace sashirok::fumenout {

namespace {

using posix::Descriptor;

// The file replace_file is writing, for the signal handler to remove: set
// and cleared with the end signals blocked, so the handler never sees half a
// name or a name whose file is not ours.
char temporary_path[PATH_MAX];
volatile std::sig_atomic_t temporary_armed = 0;

// The signals whose default ends the process (SIGKILL and SIGSTOP aside).
constexpr int kEndSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2,
                               SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGTRAP, SIGSYS,
                               SIGSEGV, SIGBUS,  SIGABRT,   SIGFPE,  SIGILL};

void end_by_signal(int signal_number) {
  if (temporary_armed) ::unlink(temporary_path);
  // Blocked while this handler runs: delivered by its default as it returns
  // (or, for a fault, when the faulting instruction runs again).
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Blocks the end signals for the life of the object.
class EndSignalsBlocked {
 public:
  EndSignalsBlocked() {
    sigset_t all;
    sigemptyset(&all);
    for (const int signal_number : kEndSignals) sigaddset(&all, signal_number);
    ::sigprocmask(SIG_BLOCK, &all, &before_);
  }
  ~EndSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  EndSignalsBlocked(const EndSignalsBlocked&) = delete;
  EndSignalsBlocked& operator=(const EndSignalsBlocked&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

void take_over_end_signals() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  for (const int signal_number : kEndSignals) {
    struct sigaction action {};
    if (::sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    action = {};
    action.sa_handler = end_by_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

std::optional<std::string> HostToolFiles::host_path_of(std::string_view name) {
  return posix::host_path(name);
}

bool HostToolFiles::is_directory(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int HostToolFiles::list_directory(const std::string& path, const std::vector<std::string>& forms,
                                  std::vector<helpers::FormedEntry>& entries) {
  entries.clear();
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return errno;
  auto wanted = [&](std::string_view form) {
    return std::find(forms.begin(), forms.end(), form) != forms.end();
  };
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    // A plain ASCII name is its own Shift-JIS form: no converter, no copy.
    const posix::AsciiForm ascii = posix::ascii_dos_form(name);
    if (ascii.ascii) {
      if (ascii.has_form && wanted(ascii.form()))
        entries.push_back({std::string(name), std::string(ascii.form()), ascii.is_dos_name});
      continue;
    }
    const std::optional<std::string> sjis = platform::utf8_to_sjis(name);
    std::optional<std::string> form = sjis ? platform::dos_component(*sjis) : std::nullopt;
    if (form && wanted(*form))
      entries.push_back({std::string(name), std::move(*form), platform::is_dos_name(*sjis)});
  }
  ::closedir(directory);
  return error;
}

bool HostToolFiles::is_regular_file(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

int HostToolFiles::read_file(const std::string& path, std::size_t limit, std::string& bytes) {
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
    if (bytes.size() + static_cast<std::size_t>(got) > limit) return EFBIG;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

int HostToolFiles::replace_file(const std::string& path, std::string_view bytes) {
  // A name of our own beside the listing, so that the rename stays within one
  // file system and a half-written listing never stands under its name.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = path + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    if (temporary.size() >= sizeof temporary_path) return ENAMETOOLONG;
    const EndSignalsBlocked blocked;
    // O_EXCL alone already refuses any entry there, a link included.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
    if (fd >= 0) {
      std::memcpy(temporary_path, temporary.c_str(), temporary.size() + 1);
      temporary_armed = 1;
    }
  }
  if (fd < 0) return EEXIST;
  Descriptor file(fd);
  int error = posix::write_all(file.get(), bytes).error;
  const int closing = file.close();
  if (error == 0) error = closing;
  const EndSignalsBlocked blocked;
  // A link at `path` is itself replaced: rename never follows one.
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  temporary_armed = 0;
  return error;
}

int HostToolFiles::remove_file(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
  return errno;
}

}  // namespace sashirok::fumenout
