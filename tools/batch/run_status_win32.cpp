// How a run ended on Windows, from its exit code (the pool's workers judge
// a conversion in their own process with 0).
#include <string>

#include "platform/program_text.h"
#include "platform/user_language.h"
#include "verdict.h"

namespace sashirok::batch {

std::optional<std::string> abnormal_end(int wait_status) {
  if (wait_status == 0) return std::nullopt;
  return platform::fill(platform::text("sashirok ended with status %s"),
                        {std::to_string(static_cast<unsigned>(wait_status))});
}

}  // namespace sashirok::batch
