#pragma once
#include <optional>
#include <string>
#include <vector>

// The message for a record that failed, its real cause first: why the
// record could not be read (its character set, then what fumenout found
// wrong, with the file and the line), and under it what sashirok reported,
// with its error number; then anything else the programs said.
namespace sashirok::batch {

// `reasons`: sashirok's report or how its run ended (UTF-8); `tool_lines`:
// what the helpers said, with the record's own path in them;
// `foreign_encoding`: the record's character set when it is one the host
// tool does not read. Lines of UTF-8, each ended by '\n', shown escaped.
std::string failure_report(const std::string& record_path, const std::vector<std::string>& reasons,
                           const std::vector<std::string>& tool_lines,
                           const std::optional<std::string>& foreign_encoding);

// Whether the host tool refused the record: a line of its own that is no
// warning.
bool tool_refused(const std::vector<std::string>& tool_lines);

}  // namespace sashirok::batch
