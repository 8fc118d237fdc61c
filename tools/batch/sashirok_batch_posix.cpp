// sashirok-batch: converts many game records, with any names, into KI2
// records: by default through a pool of its own worker processes, each
// converting record after record with the system's own code in one process;
// with --separate-programs each by a run of the real sashirok in a private
// temporary world.
#include <unistd.h>

#include <cstdio>
#include <cstring>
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
#include "record_list.h"
#include "worker.h"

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
  // A worker of the pool, started by the batch itself (see worker.h): a
  // word of its own that no prefix reaches and --help does not show.
  if (argc == 2 && std::strcmp(argv[1], "--worker") == 0) return run_worker();
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string error;
  const std::optional<Options> options = parse_options(arguments, error);
  if (const std::optional<int> status =
          answered_alone(options, error, processors(), SASHIROK_VERSION))
    return *status;
  // Descriptors the batch was started with stay its own: the workers, or
  // sashirok and its helpers, get the standard three and nothing else.
  close_on_exec_from(STDERR_FILENO + 1);
  Options batch = *options;
  if (batch.files_from &&
      !read_path_list(*batch.files_from, batch.null_separated, batch.paths, error)) {
    write_standard_error(shown_utf8(std::string(kProgram) + ": " + error) + "\n");
    return close_standard_output(kProgram, kUsageError);
  }
  const std::optional<std::string> self = sashirok::posix::executable_path();
  if (!batch.separate_programs) {
    if (!self) {
      write_standard_error(std::string(kProgram) + ": " +
                           text("cannot find its own program to start its workers") + "\n");
      return close_standard_output(kProgram, kSomeFailed);
    }
    return close_standard_output(kProgram, run_pool_batch(batch, *self));
  }
  const std::string own_directory = self ? self->substr(0, self->rfind('/')) : std::string(".");
  const std::optional<Companions> companions = find_companions(own_directory, error);
  if (!companions) {
    write_standard_error(shown_utf8(std::string(kProgram) + ": " + error) + "\n");
    return close_standard_output(kProgram, kSomeFailed);
  }
  return close_standard_output(kProgram, run_batch(batch, *companions));
}
