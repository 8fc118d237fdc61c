#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The few file operations of the tool on the host. Results are errno values,
// 0 for success.
namespace sashirok::fumenout {

bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);

// The names of the entries of directory `path` ("." and ".." left out).
int list_directory(const std::string& path, std::vector<std::string>& names);

// The whole file at `path`; EFBIG when it is longer than `limit` bytes.
int read_file(const std::string& path, std::size_t limit, std::string& bytes);

// Puts `bytes` at `path` whole or not at all: they are written to a new file
// beside it, which then takes its place. A file that was there is replaced.
// The new file's name has no old-system form (two dots), so the conversion run
// can never take it for a listing, and it is gone again however the tool ends
// (see take_over_end_signals), short of SIGKILL.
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
