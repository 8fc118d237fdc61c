// How a run of sashirok ended, from its waitpid() status.
#include <sys/wait.h>

#include <string>

#include "platform/program_text.h"
#include "platform/user_language.h"
#include "verdict.h"

namespace sashirok::batch {

// The signal case goes first because an exit status means something only after a normal exit.
std::optional<std::string> abnormal_end(int wait_status) {
  if (WIFSIGNALED(wait_status))
    return platform::fill(
        platform::text("sashirok ended by signal %1$s (%2$s)"),
        {std::to_string(WTERMSIG(wait_status)), platform::signal_text(WTERMSIG(wait_status))});
  // The child of start_sashirok also leaves with 127 when it cannot open its files or exec, so
  // this stands before the general nonzero case.
  if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 127)
    return std::string(platform::text("sashirok could not be started"));
  if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0)
    return platform::fill(platform::text("sashirok ended with status %s"),
                          {std::to_string(WEXITSTATUS(wait_status))});
  // Only a normal exit with status 0 comes here.
  return std::nullopt;
}

}  // namespace sashirok::batch
