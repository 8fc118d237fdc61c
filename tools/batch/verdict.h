#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a conversion came to, judged the same way whether sashirok ran as a
// program of its own or the conversion ran in a worker's process.
namespace sashirok::batch {

// The name the record goes by inside a world, typed to sashirok.
inline constexpr char kRecordStem[] = "BATCHREC";

struct Verdict {
  bool converted = false;
  std::vector<std::string> reasons;     // UTF-8: the report's messages, or how sashirok ended
  std::vector<std::string> tool_lines;  // UTF-8: the helpers' lines, with the record's path
  // The report is 7: sashirok could not start its command, which here means
  // that fork() found no process or no memory to be had.
  bool short_of_memory = false;
};

// The same with the helpers' lines already in UTF-8, as a conversion in one
// process gives them (its world's name for the record is "./BATCHREC.kif";
// `world` is then ".").
Verdict judge_conversion(int wait_status, bool ki2_written, std::string_view report,
                         std::string_view tool_utf8, const std::string& world,
                         const std::string& shown_path);

// `text` with the record's names in the world (absolute, ./ or bare, with a
// record extension or none) replaced by `shown_path`.
std::string with_record_path(std::string_view text, const std::string& world,
                             const std::string& shown_path);

// Why a run that ended with `wait_status` (the host's status of a process:
// waitpid's on POSIX, the exit code on Windows) did not end well; nothing
// for a normal end with status 0. One definition per host
// (run_status_posix.cpp, run_status_win32.cpp).
std::optional<std::string> abnormal_end(int wait_status);

}  // namespace sashirok::batch
