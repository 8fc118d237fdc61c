#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// For tests that run the built programs: one way to start a program, and a
// temporary world (a directory that is the programs' working directory) to
// run it in with redirected standard streams, no controlling terminal and no
// descriptor but the standard three.
namespace sashirok::test {

namespace fs = std::filesystem;

// How a test starts a program. It gets exactly `environment`, works in
// `directory`, and takes `input`, `output` and `error` as its standard
// streams (kClosed: that one closed); no other descriptor of the test
// reaches it. A program still running after `alarm_seconds` is ended by
// SIGALRM.
struct Launch {
  static constexpr int kClosed = -1;
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  std::string directory = ".";
  int input = kClosed;
  int output = kClosed;
  int error = kClosed;
  // In a session of its own, so with no controlling terminal.
  bool own_session = true;
  rlim_t file_size_limit = RLIM_INFINITY;
  unsigned alarm_seconds = 10;
};

// Starts `launch`; the child's process id. The test keeps its own
// descriptors and closes them when it wants.
inline pid_t start_program(const Launch& launch) {
  std::vector<std::string> args{launch.program};
  args.insert(args.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<std::string> env(launch.environment);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const long open_max = std::min(::sysconf(_SC_OPEN_MAX), 4096L);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (child != 0) return child;
  if (launch.own_session) ::setsid();
  // As a shell starts a program: the test's own dispositions stay here.
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGXFSZ, SIG_DFL);
  // Above the standard three, so that moving one cannot overwrite another.
  int streams[3] = {launch.input, launch.output, launch.error};
  for (int& fd : streams)
    if (fd != Launch::kClosed) fd = ::fcntl(fd, F_DUPFD, 3);
  for (int target = 0; target < 3; ++target) {
    if (streams[target] == Launch::kClosed)
      ::close(target);
    else
      ::dup2(streams[target], target);
  }
  for (int fd = 3; fd < open_max; ++fd) ::close(fd);
  const rlimit limit{launch.file_size_limit, launch.file_size_limit};
  if (::chdir(launch.directory.c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
    ::_exit(127);
  ::alarm(launch.alarm_seconds);
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

// Waits for `child`: its exit status, or the signal that ended it negated.
inline int wait_for_program(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// All that can be read from `fd` until its end; `fd` is closed then.
inline std::string read_to_end(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return bytes;
}

// The settings file of a world: the system directory sys/, the records in
// rec/, the KI2 records in ki2/.
inline const std::string kWorldSettings =
    "QZSYSTEMDIR\x81\x46sys/\r\n"  // QZSYSTEMDIR：
    "QZ\x82\x51\x8A\xFB\x95\x88"
    "DIR\x81\x46rec/\r\n"  // QZ２棋譜DIR：
    "KI2\x8A\xFB\x95\x88"
    "DIR \x81\x46ki2/\r\n";  // KI2棋譜DIR ：

struct Outcome {
  int exit_status = -1;  // the signal number, negated, for a program ended by one
  std::string standard_output;
  std::string standard_error;
};

class ProgramWorld {
 public:
  // The world lies under /tmp, whose path has an old-system form of its own
  // wherever TMPDIR points, at `place` (relative) in a directory of its own;
  // or under `parent`, another such directory.
  explicit ProgramWorld(const std::string& place = "world", const std::string& parent = "/tmp") {
    std::string pattern = parent + "/sjXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error(pattern + ": " + std::strerror(errno));
    base_ = fs::canonical(pattern);
    root_ = base_ / place;
    fs::create_directories(root_);
  }
  ~ProgramWorld() {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  ProgramWorld(const ProgramWorld&) = delete;
  ProgramWorld& operator=(const ProgramWorld&) = delete;

  const fs::path& root() const { return root_; }

  // Makes file `relative` with `bytes`, directories on the way included.
  void write_file(const std::string& relative, std::string_view bytes,
                  bool executable = false) const {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
  }
  std::optional<std::string> read_file(const std::string& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& relative) const { return fs::exists(root_ / relative); }
  // Every file and directory of the world, relative, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> all;
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      all.push_back(fs::relative(entry.path(), root_).string());
    std::sort(all.begin(), all.end());
    return all;
  }

  // Where a program's standard output goes: a file (read back into
  // Outcome::standard_output), a pipe whose reading end is closed, a device
  // that is always full (/dev/full), or nowhere (descriptor 1 closed).
  enum class Output { file, closed_pipe, full, closed };

  // Runs `program` with `arguments` in the world, `input` as its standard
  // input and exactly `environment` as its environment, in a session of its
  // own (so no controlling terminal), and waits for it. A program still
  // running after 10 seconds is ended by SIGALRM.
  Outcome run(const std::string& program, const std::vector<std::string>& arguments,
              std::string_view input, const std::vector<std::string>& environment,
              Output output = Output::file) const {
    const fs::path in = base_ / "stdin", out = base_ / "stdout", err = base_ / "stderr";
    std::ofstream(in, std::ios::binary) << input;
    Launch launch{program, arguments, environment, root_.string()};
    launch.input = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    launch.error = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int pipe_ends[2] = {-1, -1};
    switch (output) {
      case Output::file:
        launch.output = file;
        break;
      case Output::closed_pipe:
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
          throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        ::close(pipe_ends[0]);
        launch.output = pipe_ends[1];
        break;
      case Output::full:
        launch.output = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        break;
      case Output::closed:
        break;
    }
    if (launch.input < 0 || launch.error < 0 || file < 0)
      throw std::runtime_error("cannot open the standard streams' files in " + base_.string());
    const pid_t child = start_program(launch);
    for (const int fd : {launch.input, launch.error, file, pipe_ends[1]})
      if (fd >= 0) ::close(fd);
    if (output == Output::full) ::close(launch.output);
    Outcome outcome;
    outcome.exit_status = wait_for_program(child);
    outcome.standard_output = slurp(out);
    outcome.standard_error = slurp(err);
    return outcome;
  }

 private:
  static std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path base_;  // the world and, beside it, the files of the standard streams
  fs::path root_;
};

}  // namespace sashirok::test
