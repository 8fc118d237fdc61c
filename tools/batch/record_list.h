#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

// The records a batch converts, and where each one's KI2 record goes. They
// are taken one at a time, as the batch needs them, so that a batch of any
// size holds one directory's names at a time.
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

// An entry of a directory that is named like a record but is no file to
// read (a symbolic link to nothing, a FIFO, a device), and why.
struct Skipped {
  std::string path;
  std::string reason;
};

// A directory named as a path in which no record was found: none at all, or
// (without `recursive`) only in its subdirectories, `below` of them.
struct NothingFound {
  std::string path;
  std::size_t below = 0;
};

using RecordItem = std::variant<Record, Refusal, Skipped, NothingFound>;

// The record extension of a file name in lower case, or nothing.
std::optional<std::string> record_extension(std::string_view file_name);

// The records of `paths`: a file is a record by its extension; a directory
// gives its records in name order, and with `recursive` those of its
// subdirectories (symbolic links to directories are not followed); an entry
// named like a record that is no regular file is skipped. The KI2
// record lies beside the record, or under `output_directory`, where a record
// found under a directory keeps its path relative to it. A record named
// twice for the same KI2 record is taken once; a second record whose KI2
// record would be the same file is refused, naming the first. A directory
// named as a path that gives no record at all is told of.
class RecordSource {
 public:
  RecordSource(std::vector<std::string> paths, bool recursive,
               std::optional<std::string> output_directory);

  // The next record, refusal or skipped entry; nothing after the last.
  std::optional<RecordItem> next();

  // How many records, refusals and skipped entries the paths give, looked at
  // without keeping them (for progress: the files may change meanwhile).
  static std::size_t count(const std::vector<std::string>& paths, bool recursive);

  // A guess at what is still to come, from what is at hand without a look
  // at the files: the entries left in the directories being walked and the
  // paths left (a directory among them counts as one).
  std::size_t known_ahead() const;

 private:
  struct Directory {
    std::string path;
    std::string relative;  // under the directory argument
    std::vector<std::string> names;
    std::size_t next = 0;
  };

  std::optional<Refusal> open_directory(const std::string& path, std::string relative);
  // `file` is a hash of the record's file (device and inode).
  std::optional<RecordItem> record(const std::string& path, const std::string& extension,
                                   const std::string& relative, std::uint64_t file);
  // The record given before whose KI2 record is `key`, where it can be found
  // again: beside `path`, or named as a path before it.
  std::optional<std::string> earlier_record(std::uint64_t key, const std::string& path,
                                            const std::string& relative);

  std::vector<std::string> paths_;
  std::optional<std::filesystem::path> cwd_;
  std::size_t next_path_ = 0;
  bool recursive_;
  std::optional<std::string> output_directory_;
  std::vector<Directory> directories_;  // the directories being walked, innermost last
  // The directory path being walked, and how many entries named like
  // records it has shown so far.
  std::optional<std::string> walked_path_;
  std::size_t walked_entries_ = 0;
  // The KI2 records given so far, by a hash of their absolute path, with a
  // hash of the record's file (device and inode): a few bytes per record.
  std::unordered_map<std::uint64_t, std::uint64_t> outputs_;
};

// Appends to `paths` the paths listed in the file `list` ("-": standard
// input), each ended by a newline, or with `null_separated` by a NUL (the
// last one's end may be missing); empty ones are left out. False with
// `error` (the file and why) when the list cannot be read.
bool read_path_list(const std::string& list, bool null_separated, std::vector<std::string>& paths,
                    std::string& error);

// All of them at once (for tests).
struct RecordList {
  std::vector<Record> records;
  std::vector<Refusal> refusals;
  std::vector<Skipped> skipped;
  std::vector<NothingFound> nothing_found;
};
RecordList gather_records(const std::vector<std::string>& paths, bool recursive,
                          const std::optional<std::string>& output_directory);

}  // namespace sashirok::batch
