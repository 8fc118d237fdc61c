#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line of the batch converter.
namespace sashirok::batch {

inline constexpr unsigned kMaxJobs = 1024;

struct Options {
  std::vector<std::string> paths;
  std::optional<std::string> output_directory;  // -o DIR
  bool recursive = false;                       // -r
  bool force = false;                           // -f
  bool quiet = false;                           // -q
  bool verbose = false;                         // -v
  unsigned jobs = 0;                            // -j N; 0 for one a processor
  bool help = false;
  bool version = false;
};

// The options, or in `error` why the command line is wrong.
std::optional<Options> parse_options(const std::vector<std::string_view>& arguments,
                                     std::string& error);

// What --help prints; `processors` is the default of -j.
std::string help_text(unsigned processors);

}  // namespace sashirok::batch
