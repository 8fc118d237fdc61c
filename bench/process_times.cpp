// What a program costs, as the batch benchmark measures it: it runs
// PROGRAM with its arguments RUNS times (standard input from FILE when
// given, else /dev/null; standard output into OUTPUT when given, else
// /dev/null) and prints the median of each run's wall time, the
// processor time of the program and all it waited for (user and system, its
// workers included), the processor time of the program alone, and the
// peak resident set (VmHWM) of the program and the largest seen of any of
// its children.
//
//   process_times [-n RUNS] [-i FILE] [-o OUTPUT] PROGRAM [ARG]...
//
// The program's own time is read while it is a zombie (waitid with
// WNOWAIT), before it is reaped: /proc/PID/schedstat, in nanoseconds. The
// peaks are sampled every 100 ms while it runs, a child's from its second
// look on (a child between fork and exec shows its parent's memory); a run
// shorter than that shows none, a child that lives less than 200 ms may be
// missed.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Run {
  double wall_ms = 0;
  double cpu_ms = 0;
  double own_cpu_ms = -1;
  long own_peak_kib = 0;
  long child_peak_kib = 0;
};

std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The peak resident set of process `pid`, in KiB; 0 when it is gone.
long peak_kib(const std::string& pid) {
  const std::string status = contents("/proc/" + pid + "/status");
  const std::size_t at = status.find("VmHWM:");
  return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 6);
}

std::vector<std::string> children_of(pid_t pid) {
  std::vector<std::string> children;
  std::istringstream list(
      contents("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  for (std::string child; list >> child;) children.push_back(child);
  return children;
}

bool run_once(char** command, const char* input, const char* output, Run& run) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, command[0], &actions, nullptr, command, environ) != 0) return false;
  posix_spawn_file_actions_destroy(&actions);
  // The end is waited for beside the sampling, so that the wall time is the
  // program's own.
  std::atomic<bool> ended = false;
  std::chrono::steady_clock::time_point end;
  bool waited = false;
  std::thread waiter([&] {
    siginfo_t info{};
    waited = waitid(P_PID, pid, &info, WEXITED | WNOWAIT) == 0;
    end = std::chrono::steady_clock::now();
    ended = true;
  });
  // A child seen for the first time may not have become its program yet,
  // and would show the parent's memory: its peak counts from the second look.
  std::set<std::string> seen;
  // Looks are few: a look at a process that is starting a program holds
  // that start up, and would make the run look slower than it is.
  while (!ended) {
    for (int i = 0; i < 20 && !ended; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ended) break;
    run.own_peak_kib = std::max(run.own_peak_kib, peak_kib(std::to_string(pid)));
    for (const std::string& child : children_of(pid))
      if (!seen.insert(child).second)
        run.child_peak_kib = std::max(run.child_peak_kib, peak_kib(child));
  }
  waiter.join();
  if (!waited) return false;
  run.wall_ms = std::chrono::duration<double, std::milli>(end - start).count();
  const std::string schedstat = contents("/proc/" + std::to_string(pid) + "/schedstat");
  if (!schedstat.empty()) run.own_cpu_ms = std::atof(schedstat.c_str()) / 1e6;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  run.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  return WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

template <typename Field>
double median(std::vector<Run>& runs, Field field) {
  std::vector<double> values;
  for (const Run& run : runs) values.push_back(static_cast<double>(run.*field));
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 1;
  const char* input = "/dev/null";
  const char* output = "/dev/null";
  int at = 1;
  for (; at + 1 < argc && argv[at][0] == '-'; at += 2) {
    if (std::strcmp(argv[at], "-n") == 0)
      runs = std::max(1, std::atoi(argv[at + 1]));
    else if (std::strcmp(argv[at], "-i") == 0)
      input = argv[at + 1];
    else if (std::strcmp(argv[at], "-o") == 0)
      output = argv[at + 1];
    else
      break;
  }
  if (at >= argc) {
    std::fprintf(stderr, "usage: process_times [-n RUNS] [-i FILE] [-o OUTPUT] PROGRAM [ARG]...\n");
    return 2;
  }
  std::vector<Run> all;
  for (int i = 0; i < runs; ++i) {
    Run run;
    if (!run_once(argv + at, input, output, run)) {
      std::fprintf(stderr, "process_times: %s failed\n", argv[at]);
      return 1;
    }
    all.push_back(run);
  }
  std::printf("wall_ms=%.3f cpu_ms=%.3f own_cpu_ms=%.3f own_peak_kib=%ld child_peak_kib=%ld\n",
              median(all, &Run::wall_ms), median(all, &Run::cpu_ms), median(all, &Run::own_cpu_ms),
              static_cast<long>(median(all, &Run::own_peak_kib)),
              static_cast<long>(median(all, &Run::child_peak_kib)));
  return 0;
}
