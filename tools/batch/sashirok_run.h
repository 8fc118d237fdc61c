#pragma once
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "verdict.h"

// One run of sashirok in a world, and what it came to.
namespace sashirok::batch {

struct RunFiles {
  std::string world;            // the working directory
  std::string standard_input;   // gives the record's name
  std::string standard_output;  // takes the report, if any
  std::string standard_error;   // takes what the helpers say
};

// The host's fork(), replaceable so that a test can run out of processes.
using ForkCall = pid_t (*)();

// Starts `program` in a session of its own (so it has no controlling
// terminal and clears no screen) with `environment`, the signal mask
// `child_mask` and every signal's default action. The child's process group
// is its pid. -1 with `error` set when it could not start.
pid_t start_sashirok(const std::string& program, const std::vector<std::string>& environment,
                     const RunFiles& files, const sigset_t& child_mask, int& error,
                     ForkCall fork_call = ::fork);

// The process environment with COMSPEC naming `command`.
std::vector<std::string> run_environment(char** environment, const std::string& command);

// A run converted when sashirok ended normally, wrote no report and left the
// KI2 record (see verdict.h). `report` is sashirok's standard output
// (Shift-JIS), `tool_text` its standard error (the helpers' lines, UTF-8 or
// Shift-JIS); the record's name in the world is shown as `shown_path`.
Verdict judge_run(int wait_status, bool ki2_written, std::string_view report,
                  std::string_view tool_text, const std::string& world,
                  const std::string& shown_path);

}  // namespace sashirok::batch
