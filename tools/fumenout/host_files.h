#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"
#include "platform/host_text.h"

// The few file operations of the tool on the host. Results are errno values,
// 0 for success.
namespace sashirok::fumenout {

bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);

// The old-system form of a host entry's name; nothing for one that has none
// (not UTF-8, no Shift-JIS form, two dots), which no old name can find.
inline std::optional<std::string> dos_form_of_entry(std::string_view host_name) {
  const std::optional<std::string> sjis = platform::utf8_to_sjis(host_name);
  if (!sjis) return std::nullopt;
  return platform::dos_component(*sjis);
}

struct FormedEntry {
  std::string name;  // as the host spells it
  std::string form;  // its old-system form
  // Whether the system, on this host, takes the entry for its file of that
  // form: on POSIX only an entry whose own name is the form, case aside
  // (g.txt, G.Txt, not g.txtold); on Windows any, as its volumes may lack
  // short names.
  bool system_file = false;
};

// The entries of directory `path` whose old-system form is one of `forms`,
// in the order the host lists them ("." and ".." have no form). Entries of
// any other form cost no conversion and no copy where the host can tell
// their form by itself.
int list_directory(const std::string& path, const std::vector<std::string>& forms,
                   std::vector<FormedEntry>& entries);

// The whole file at `path`; EFBIG when it is longer than `limit` bytes.
int read_file(const std::string& path, std::size_t limit, std::string& bytes);

// Puts `bytes` at `path` whole or not at all: they are written to a new file
// beside it, which then takes its place. A file that was there is replaced,
// and so is a link: nothing is written through one. The new file's name has no
// old-system form (two dots), so the conversion run can never take it for a
// listing, and it is gone again however the tool ends (see
// take_over_end_signals), short of SIGKILL.
int replace_file(const std::string& path, std::string_view bytes);

// Removes the file at `path`; 0 also when there was none.
int remove_file(const std::string& path);

// From now on, every signal whose default would end the process removes the
// file replace_file is writing before the process ends by that signal. A write
// past the file-size limit fails (EFBIG) instead of ending the process, and so
// does a message to a standard error nobody reads (EPIPE). Signals the tool
// was started with ignored stay ignored.
void take_over_end_signals();

// A short Japanese text (UTF-8) for an errno value.
std::string error_text(int error);

}  // namespace sashirok::fumenout
