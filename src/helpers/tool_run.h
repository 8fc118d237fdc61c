#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/tool_files.h"

// One run of the host tool: find the record, read it, write its listing.
// Everything it does to files goes through a ToolFiles, so the same run
// serves the program on the host's files and a conversion in one process.
namespace sashirok::helpers {

// The extensions of the records looked for, in this order. A .kifu record is
// UTF-8 whatever its bytes.
inline constexpr std::string_view kRecordExtensions[] = {".kif", ".kifu", ".csa"};
inline constexpr std::string_view kListingExtension = ".txt";
// No game record comes near this; a file that does is not one.
inline constexpr std::size_t kRecordSizeLimit = 64 * 1024 * 1024;

enum class ToolStatus { converted = 0, failed = 1 };

struct ToolRun {
  ToolStatus status = ToolStatus::converted;
  std::vector<std::string> messages;  // Japanese, UTF-8: warnings, or what failed
};

// Reads the record at `record_path` (the system's record path, without
// extension, Shift-JIS) plus the first extension found, and writes the
// listing at the path plus ".txt", under its old-system (upper-case) name.
// The record directory is listed once; every entry the old system would take
// for the listing is removed first, so when the run fails there is no listing
// at all, not even an old one, and the conversion run finds none. A record
// name longer than 8 bytes, or with a dot, is refused by name.
ToolRun run_tool(std::string_view record_path, ToolFiles& files);

// The record path of the tool's arguments: `tail`, the command tail as it
// stood where the host keeps it, without its first blank (so a name with two
// blanks in a row, or one at its end, comes through whole), else the words
// joined with one blank. The tail is taken only when its words are the
// arguments, so a tail left by some other program, or a command line quoted
// word by word, is never mistaken for it.
std::string record_path_of(const std::vector<std::string>& arguments,
                           const std::optional<std::string>& tail);

// How a run of the tool as a program ended: its exit status and what it wrote
// on standard error (Shift-JIS, a line each, before the host puts it into the
// terminal's character set).
struct ToolEnd {
  int status = 0;  // 0 with the listing written, 1 without, 2 without a record path
  std::string errors;
};

// The tool as a program, after --help and --version: the usage without a
// record path; else a run, each of its messages shown escaped (a name or a
// record line from outside can neither steer the terminal nor cut or split
// the message). Whatever a run throws is told as an inner error.
ToolEnd run_tool_program(const std::vector<std::string>& arguments,
                         const std::optional<std::string>& tail, ToolFiles& files);

// The usage, in UTF-8, as --help gives it and as the tool says it without a
// record path.
extern const std::string_view kToolUsage;

// One line of the tool's, as it writes it: "fumenout: " unless `named` is
// false, the text, a line end; in Shift-JIS.
std::string tool_line(std::string_view text, bool named = true);

}  // namespace sashirok::helpers
