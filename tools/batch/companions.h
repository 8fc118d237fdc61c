#pragma once
#include <optional>
#include <string>
#include <vector>

// The programs the batch converter runs, found relative to its own
// executable: the build tree keeps them all in one directory, the installed
// tree keeps sashirok in bin/ and its helpers in libexec/sashirok/.
namespace sashirok::batch {

struct Companions {
  std::string sashirok;
  std::string command;
  std::string fumenout;
};

// The first of `places` (directories relative to `own_directory`) that holds
// an executable `name`.
std::optional<std::string> find_companion(const std::string& own_directory, const std::string& name,
                                          const std::vector<std::string>& places);

// All three beside `own_directory`, or the message naming the one missing.
std::optional<Companions> find_companions(const std::string& own_directory, std::string& missing);

}  // namespace sashirok::batch
