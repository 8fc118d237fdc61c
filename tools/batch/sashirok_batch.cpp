// sashirok-batch: converts many game records, with any names, into KI2
// records, each by a run of the real sashirok in a private temporary world.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "companions.h"
#include "descriptors.h"
#include "locale_text.h"
#include "options.h"
#include "platform/posix/executable_path.h"
#include "platform/shown_text.h"

namespace {

void print(std::FILE* stream, const std::string& utf8) {
  std::fputs(sashirok::batch::to_locale(utf8).c_str(), stream);
  std::fflush(stream);
}

unsigned processors() {
  const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  return count < 1 ? 1u : static_cast<unsigned>(count);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sashirok::batch;
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string error;
  const std::optional<Options> options = parse_options(arguments, error);
  if (!options) {
    print(stderr, "sashirok-batch: " + sashirok::platform::shown_utf8(error) +
                      "\nTry 'sashirok-batch --help' for more.\n");
    return kUsageError;
  }
  if (options->help) {
    print(stdout, help_text(processors()));
    return kAllConverted;
  }
  if (options->version) {
    print(stdout, "sashirok-batch " SASHIROK_VERSION "\n");
    return kAllConverted;
  }
  // Descriptors the batch was started with stay its own: sashirok and its
  // helpers get the standard three and nothing else.
  close_on_exec_from(STDERR_FILENO + 1);
  const std::optional<std::string> self = sashirok::posix::executable_path();
  const std::string own_directory = self ? self->substr(0, self->rfind('/')) : std::string(".");
  const std::optional<Companions> companions = find_companions(own_directory, error);
  if (!companions) {
    print(stderr, "sashirok-batch: " + sashirok::platform::shown_utf8(error) + "\n");
    return kSomeFailed;
  }
  return run_batch(*options, *companions);
}
