// sashirok-batch on Windows: converts many game records, with any names,
// into KI2 records through a pool of its own worker processes, each
// converting record after record with the system's own code in one
// process. The arguments come from the wide command line, in UTF-8; the
// messages go to a console as UTF-16, elsewhere in the ANSI code page.
// --separate-programs, a run of the real sashirok per record, needs a
// command processor of its own per record, which this build does not have.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger.h"
#include "options.h"
#include "platform/program_text.h"
#include "platform/shown_text.h"
#include "platform/user_language.h"
#include "platform/win32/program_arguments.h"
#include "pool.h"
#include "record_list.h"
#include "worker.h"

namespace {

constexpr char kProgram[] = "sashirok-batch";

unsigned processors() {
  SYSTEM_INFO information;
  GetSystemInfo(&information);
  return information.dwNumberOfProcessors < 1 ? 1u : information.dwNumberOfProcessors;
}

// Where this build differs from what the help says before it.
std::string windows_note() {
  return sashirok::platform::text(
      "On Windows: --separate-programs is not available (this build converts\n"
      "through the pool alone), and TMPDIR is not used. CTRL+C and CTRL+BREAK\n"
      "stop the batch as SIGINT does: the workers are stopped, no temporary file\n"
      "is left, the summary is shown, and the exit status is 130 (CTRL+BREAK:\n"
      "149, the console's close: 143). The manual is the README.\n");
}

}  // namespace

int main() {
  using namespace sashirok::batch;
  using sashirok::platform::close_standard_output;
  using sashirok::platform::shown_utf8;
  using sashirok::platform::text;
  using sashirok::platform::write_standard_error;
  sashirok::platform::use_user_language();
  const std::vector<std::string> words = sashirok::win32::utf8_arguments();
  // A worker of the pool, started by the batch itself (see worker.h): a
  // word of its own that no prefix reaches and --help does not show.
  if (words.size() == 1 && words[0] == "--worker") return run_worker();
  const std::vector<std::string_view> typed(words.begin(), words.end());
  std::string error;
  const std::optional<Options> options = parse_options(typed, error);
  if (const std::optional<int> status =
          answered_alone(options, error, processors(), SASHIROK_VERSION, windows_note()))
    return *status;
  if (options->separate_programs) {
    write_standard_error(
        said(text("--separate-programs is not available on Windows: it runs sashirok "
                  "with a "
                  "command processor of its own for each record, which this build does "
                  "not "
                  "have; leave it out to convert through the pool of worker processes")));
    return kUsageError;
  }
  Options batch = *options;
  if (batch.files_from &&
      !read_path_list(*batch.files_from, batch.null_separated, batch.paths, error)) {
    write_standard_error(shown_utf8(std::string(kProgram) + ": " + error) + "\n");
    return close_standard_output(kProgram, kUsageError);
  }
  // A KI2 record to standard output goes byte for byte: no CR before its LF.
  if (batch.to_stdout) _setmode(_fileno(stdout), _O_BINARY);
  const std::optional<std::string> self = sashirok::win32::executable_path();
  if (!self) {
    write_standard_error(std::string(kProgram) + ": " +
                         text("cannot find its own program to start its workers") + "\n");
    return close_standard_output(kProgram, kSomeFailed);
  }
  return close_standard_output(kProgram, run_pool_batch(batch, *self));
}
