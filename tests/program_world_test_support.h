#pragma once
#include <fcntl.h>
#include <stdlib.h>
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

// For tests that run the built programs: a temporary world (a directory that
// is the programs' working directory) and a way to run a program in it with
// redirected standard streams, no controlling terminal and no descriptor but
// the standard three.
namespace sashirok::test {

namespace fs = std::filesystem;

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
  // wherever TMPDIR points, at `place` (relative) in a directory of its own.
  explicit ProgramWorld(const std::string& place = "world") {
    std::string pattern = "/tmp/sjXXXXXX";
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
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env(environment);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string root = root_.string(), in_path = in.string(), out_path = out.string(),
                      err_path = err.string();
    const long open_max = std::min(::sysconf(_SC_OPEN_MAX), 4096L);
    int pipe_ends[2] = {-1, -1};
    if (output == Output::closed_pipe) {
      if (::pipe(pipe_ends) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
      ::close(pipe_ends[0]);
    }

    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (child == 0) {
      ::setsid();
      // As a shell starts a program: the test's own dispositions stay here.
      ::signal(SIGPIPE, SIG_DFL);
      ::signal(SIGXFSZ, SIG_DFL);
      const int fd_in = ::open(in_path.c_str(), O_RDONLY);
      const int fd_out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int fd_err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd_in < 0 || fd_out < 0 || fd_err < 0 || ::chdir(root.c_str()) != 0) ::_exit(127);
      ::dup2(fd_in, 0);
      ::dup2(pipe_ends[1] >= 0 ? pipe_ends[1] : fd_out, 1);
      ::dup2(fd_err, 2);
      if (output == Output::full) ::dup2(::open("/dev/full", O_WRONLY), 1);
      for (int fd = 3; fd < open_max; ++fd) ::close(fd);
      if (output == Output::closed) ::close(1);
      ::alarm(10);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    Outcome outcome;
    outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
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
