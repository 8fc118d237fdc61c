#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One run of the tool: find the record, read it, write its listing.
namespace sashirok::fumenout {

// Turns a name as the old system gives it ("C:\REC\.") into a host path;
// nothing when the name cannot be one. The program passes posix::host_path.
using HostPathOf = std::function<std::optional<std::string>(std::string_view)>;

// The extensions of the records looked for, in this order. A .kifu record is
// UTF-8 whatever its bytes.
inline constexpr std::string_view kRecordExtensions[] = {".kif", ".kifu", ".csa"};
inline constexpr std::string_view kListingExtension = ".txt";
// No game record comes near this; a file that does is not one.
inline constexpr std::size_t kRecordSizeLimit = 64 * 1024 * 1024;

enum class Status { converted = 0, failed = 1 };

struct ToolRun {
  Status status = Status::converted;
  std::vector<std::string> messages;  // Japanese, UTF-8: warnings, or what failed
};

// Reads the record at `record_path` (the system's record path, without
// extension, Shift-JIS) plus the first extension found, and writes the
// listing at the path plus ".txt", under its old-system (upper-case) name.
// The record directory is listed once; every entry the old system would take
// for the listing is removed first, so when the run fails there is no listing
// at all, not even an old one, and the conversion run finds none. A record
// name longer than 8 bytes, or with a dot, is refused by name.
ToolRun run_tool(std::string_view record_path, const HostPathOf& host_path_of);

}  // namespace sashirok::fumenout
