// sashirok-batch: converts many game records, with any names, into KI2
// records, each by a run of the real sashirok in a private temporary world.
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "companions.h"
#include "descriptors.h"
#include "options.h"
#include "platform/posix/executable_path.h"
#include "platform/program_text.h"
#include "platform/shown_text.h"
#include "platform/user_language.h"

namespace {

constexpr char kProgram[] = "sashirok-batch";

unsigned processors() {
  const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  return count < 1 ? 1u : static_cast<unsigned>(count);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sashirok::batch;
  using sashirok::platform::close_standard_output;
  using sashirok::platform::shown_utf8;
  using sashirok::platform::text;
  using sashirok::platform::write_standard_error;
  sashirok::platform::use_user_language();
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string error;
  const std::optional<Options> options = parse_options(arguments, error);
  if (!options) {
    // `error` shows what was typed escaped already.
    write_standard_error(std::string(kProgram) + ": " + error + "\n" +
                         sashirok::platform::fill(text("Try '%s' for more information.\n"),
                                                  {std::string(kProgram) + " --help"}));
    return kUsageError;
  }
  if (options->help || options->version) {
    sashirok::platform::write_standard_output(
        options->help ? help_text(processors())
                      : sashirok::platform::version_text(kProgram, SASHIROK_VERSION));
    return close_standard_output(kProgram, kAllConverted);
  }
  // Descriptors the batch was started with stay its own: sashirok and its
  // helpers get the standard three and nothing else.
  close_on_exec_from(STDERR_FILENO + 1);
  const std::optional<std::string> self = sashirok::posix::executable_path();
  const std::string own_directory = self ? self->substr(0, self->rfind('/')) : std::string(".");
  const std::optional<Companions> companions = find_companions(own_directory, error);
  if (!companions) {
    write_standard_error(shown_utf8(std::string(kProgram) + ": " + error) + "\n");
    return close_standard_output(kProgram, kSomeFailed);
  }
  return close_standard_output(kProgram, run_batch(*options, *companions));
}
