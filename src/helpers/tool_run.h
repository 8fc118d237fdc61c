#pragma once
#include <cstddef>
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

}  // namespace sashirok::helpers
