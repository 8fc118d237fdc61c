#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The records a batch converts, and where each one's KI2 record goes.
namespace sashirok::batch {

struct Record {
  std::string path;       // as the user named it, or joined to the directory named
  std::string extension;  // ".kif", ".kifu" or ".csa", in lower case
  std::string output;     // the KI2 record's path
};

// A path that cannot be converted, and why.
struct Refusal {
  std::string path;
  std::string reason;
};

struct RecordList {
  std::vector<Record> records;
  std::vector<Refusal> refusals;
};

// The record extension of a file name in lower case, or nothing.
std::optional<std::string> record_extension(std::string_view file_name);

// The records of `paths`: a file is a record by its extension; a directory
// gives its records in name order, and with `recursive` those of its
// subdirectories (symbolic links to directories are not followed). The KI2
// record lies beside the record, or under `output_directory`, where a record
// found under a directory keeps its path relative to it. A record named
// twice is taken once; a second record whose KI2 record would be the same
// file is refused.
RecordList gather_records(const std::vector<std::string>& paths, bool recursive,
                          const std::optional<std::string>& output_directory);

}  // namespace sashirok::batch
