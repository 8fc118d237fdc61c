#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line of the batch converter.
namespace sashirok::batch {

inline constexpr unsigned kMaxJobs = 1024;
// Far more than any real record needs (a few milliseconds each), so that only
// a conversion that hangs reaches it.
inline constexpr unsigned kDefaultTimeout_s = 60;

struct Options {
  std::vector<std::string> paths;
  std::optional<std::string> output_directory;  // -o DIR
  bool recursive = false;                       // -r
  bool force = false;                           // -f
  bool quiet = false;                           // -q
  bool verbose = false;                         // -v
  unsigned jobs = 0;                            // -j N; 0 for one a processor
  unsigned timeout_s = kDefaultTimeout_s;       // --timeout=SECONDS; 0 for none
  bool to_stdout = false;                       // --stdout: one record's KI2 bytes
  std::optional<std::string> format;            // --format=csa|kif|kifu, with --stdout
  std::optional<std::string> files_from;        // --files-from=FILE; "-" standard input
  bool null_separated = false;                  // -0, --null: that list's names end in NUL
  bool separate_programs = false;               // --separate-programs
  bool help = false;
  bool version = false;
};

// The options, or in `error` why the command line is wrong.
std::optional<Options> parse_options(const std::vector<std::string_view>& arguments,
                                     std::string& error);

// What --help prints; `processors` is the default of -j. `host_note`, lines
// ended by '\n', tells at the end where the host differs.
std::string help_text(unsigned processors, const std::string& host_note = {});

// A command line that asks for no batch, answered as on every host: a wrong
// one on standard error with the hint (kUsageError), --help (with
// `host_note`) or --version (`version`) on standard output; the exit
// status, or nothing for a command line that asks for a batch.
std::optional<int> answered_alone(const std::optional<Options>& options, const std::string& error,
                                  unsigned processors, std::string_view version,
                                  const std::string& host_note = {});

}  // namespace sashirok::batch
