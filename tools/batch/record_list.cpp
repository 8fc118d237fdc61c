#include "record_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "batch_files.h"
#include "platform/program_text.h"
#include "platform/user_language.h"

namespace sashirok::batch {

namespace fs = std::filesystem;

namespace {

using platform::error_text;
using platform::fill;
using platform::text;

constexpr std::string_view kKi2Extension = ".ki2";
constexpr std::string_view kRecordExtensions[] = {".kif", ".kifu", ".csa"};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string joined(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return files::is_separator(directory.back()) ? directory + name
                                               : directory + files::separator() + name;
}

bool is_record_name(std::string_view name) { return record_extension(name).has_value(); }

// The names in `path` but . and .., in byte order; an errno on failure. A
// regular file that is named like no record is left out where the host
// tells: nothing here takes it, and a directory of many records and their
// KI2 records is held at half the size.
int names_in(const std::string& path, std::vector<std::string>& names) {
  if (const int error = files::names_in(path, names, is_record_name); error != 0) return error;
  std::sort(names.begin(), names.end());
  return 0;
}

using files::Entry;
using files::Kind;

// Why an entry named like a record is no record to read.
std::string not_readable(const Entry& entry) {
  if (entry.kind == Kind::missing) {
    if (entry.dangling_link)
      return fill(text("a symbolic link that leads to no file (%s)"), {error_text(entry.error)});
    return error_text(entry.error);
  }
  switch (entry.other) {
    case files::Other::fifo:
      return text("not a regular file (a FIFO)");
    case files::Other::device:
      return text("not a regular file (a device)");
    case files::Other::socket:
      return text("not a regular file (a socket)");
    case files::Other::none:
      break;
  }
  return text("not a regular file");
}

std::uint64_t hash_of(std::string_view text) { return std::hash<std::string_view>()(text); }

// Where the KI2 record of the record at `path` (`relative` under its
// directory argument) goes.
fs::path output_of(const std::string& path, const std::string& relative,
                   const std::optional<std::string>& output_directory) {
  fs::path output = output_directory ? files::fs_path(*output_directory) / files::fs_path(relative)
                                     : files::fs_path(path);
  output.replace_extension(kKi2Extension);
  return output;
}

// `cwd` is the working directory, which the batch never changes, when known.
std::uint64_t key_of(const fs::path& output, const std::optional<fs::path>& cwd) {
  std::error_code error;
  const fs::path absolute =
      output.is_absolute() || !cwd ? fs::absolute(output, error) : *cwd / output;
  return hash_of(files::name_key(files::path_text(absolute.lexically_normal())));
}

std::uint64_t file_of(const std::string& path) {
  const Entry entry = files::look_at(path);
  return entry.kind != Kind::missing ? entry.id : hash_of(path);
}

}  // namespace

std::optional<std::string> record_extension(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  // A name that is only an extension (".kif") has no stem to name a KI2 record.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string extension = lower(file_name.substr(dot));
  for (const std::string_view known : kRecordExtensions)
    if (extension == known) return extension;
  return std::nullopt;
}

RecordSource::RecordSource(std::vector<std::string> paths, bool recursive,
                           std::optional<std::string> output_directory)
    : paths_(std::move(paths)),
      recursive_(recursive),
      output_directory_(std::move(output_directory)) {
  std::error_code error;
  fs::path cwd = fs::current_path(error);
  if (!error) cwd_ = std::move(cwd);
}

std::optional<Refusal> RecordSource::open_directory(const std::string& path, std::string relative) {
  Directory directory{path, std::move(relative), {}, 0};
  if (const int error = names_in(path, directory.names); error != 0)
    return Refusal{path, error_text(error)};
  directories_.push_back(std::move(directory));
  return std::nullopt;
}

std::optional<RecordItem> RecordSource::next() {
  for (;;) {
    if (!directories_.empty()) {
      Directory& directory = directories_.back();
      if (directory.next == directory.names.size()) {
        directories_.pop_back();
        if (directories_.empty() && walked_path_) {
          // A directory argument walked to its end without a record.
          std::string walked = std::move(*walked_path_);
          walked_path_.reset();
          if (walked_entries_ == 0)
            return NothingFound{walked, recursive_ ? 0 : count({walked}, true)};
        }
        continue;
      }
      const std::string name = directory.names[directory.next++];
      const std::string path = joined(directory.path, name);
      const std::string relative = joined(directory.relative, name);
      const Entry entry = files::look_at(path);
      const Kind kind = entry.kind;
      if (kind == Kind::file) {
        if (const std::optional<std::string> extension = record_extension(name)) {
          ++walked_entries_;
          if (auto item = record(path, *extension, relative, entry.id)) return item;
        }
      } else if ((kind == Kind::missing || kind == Kind::other) && record_extension(name)) {
        ++walked_entries_;
        return Skipped{path, not_readable(entry)};
      } else if (kind == Kind::directory && recursive_) {
        if (std::optional<Refusal> refusal = open_directory(path, relative)) {
          ++walked_entries_;
          return *refusal;
        }
      }
      continue;
    }
    if (next_path_ == paths_.size()) return std::nullopt;
    const std::string& path = paths_[next_path_++];
    const Entry entry = files::look_at(path);
    switch (entry.kind) {
      case Kind::missing:
        return Refusal{path, error_text(entry.error)};
      case Kind::directory:
      case Kind::directory_link:
        if (std::optional<Refusal> refusal = open_directory(path, std::string())) return *refusal;
        walked_path_ = path;
        walked_entries_ = 0;
        continue;
      case Kind::other:
        return Refusal{path, text("not a regular file")};
      case Kind::file:
        break;
    }
    const std::string name = files::path_text(files::fs_path(path).filename());
    const std::optional<std::string> extension = record_extension(name);
    if (!extension) return Refusal{path, text("not a record (.kif .kifu .csa)")};
    if (auto item = record(path, *extension, name, entry.id)) return item;
  }
}

std::optional<RecordItem> RecordSource::record(const std::string& path,
                                               const std::string& extension,
                                               const std::string& relative, std::uint64_t file) {
  const fs::path output = output_of(path, relative, output_directory_);
  const std::uint64_t key = key_of(output, cwd_);
  const auto [first, inserted] = outputs_.emplace(key, file);
  if (!inserted) {
    if (first->second == file) return std::nullopt;
    if (const std::optional<std::string> earlier = earlier_record(key, path, relative)) {
      return Refusal{path, fill(text("not converted: its KI2 record %1$s would be that of %2$s "
                                     "too; rename one of them, or convert one on its own with "
                                     "-o DIR"),
                                {files::path_text(output), *earlier})};
    }
    return Refusal{path, fill(text("not converted: its KI2 record %s would be that of a record "
                                   "before it too; rename one of them, or convert one on its own "
                                   "with -o DIR"),
                              {files::path_text(output)})};
  }
  return Record{path, extension, files::path_text(output)};
}

std::optional<std::string> RecordSource::earlier_record(std::uint64_t key, const std::string& path,
                                                        const std::string& relative) {
  const std::uint64_t file = file_of(path);
  const auto is_it = [&](const std::string& candidate, const std::string& candidate_relative) {
    return record_extension(files::path_text(files::fs_path(candidate).filename())) &&
           files::look_at(candidate).kind == Kind::file &&
           key_of(output_of(candidate, candidate_relative, output_directory_), cwd_) == key &&
           file_of(candidate) != file;
  };
  // Most often a record of the same stem in the same directory (g.csa
  // beside g.kif), listed before it.
  if (!directories_.empty()) {
    const Directory& directory = directories_.back();
    for (std::size_t i = 0; i + 1 < directory.next; ++i) {
      const std::string& name = directory.names[i];
      const std::string candidate = joined(directory.path, name);
      if (is_it(candidate, joined(directory.relative, name))) return candidate;
    }
  }
  // Else one named as a path before, or found under one (with -o, the same
  // path below another directory argument).
  const std::string below = files::path_text(files::fs_path(relative).parent_path());
  for (std::size_t i = 0; i < next_path_; ++i) {
    const std::string& earlier = paths_[i];
    const Kind kind = files::look_at(earlier).kind;
    if (kind == Kind::file) {
      if (is_it(earlier, files::path_text(files::fs_path(earlier).filename()))) return earlier;
      continue;
    }
    if (kind != Kind::directory && kind != Kind::directory_link) continue;
    const std::string directory = joined(earlier, below);
    std::vector<std::string> names;
    if (names_in(directory, names) != 0) continue;
    for (const std::string& name : names) {
      const std::string candidate = joined(directory, name);
      if (candidate != path && is_it(candidate, joined(below, name))) return candidate;
    }
  }
  return std::nullopt;
}

std::size_t RecordSource::known_ahead() const {
  std::size_t ahead = paths_.size() - next_path_;
  for (const Directory& directory : directories_) ahead += directory.names.size() - directory.next;
  return ahead;
}

std::size_t RecordSource::count(const std::vector<std::string>& paths, bool recursive) {
  std::size_t total = 0;
  std::function<void(const std::string&)> walk = [&](const std::string& directory) {
    std::vector<std::string> names;
    if (names_in(directory, names) != 0) {
      ++total;
      return;
    }
    for (const std::string& name : names) {
      const std::string path = joined(directory, name);
      const Kind kind = files::look_at(path).kind;
      if (kind != Kind::directory && kind != Kind::directory_link && record_extension(name))
        ++total;
      if (kind == Kind::directory && recursive) walk(path);
    }
  };
  for (const std::string& path : paths) {
    const Kind kind = files::look_at(path).kind;
    if (kind == Kind::directory || kind == Kind::directory_link)
      walk(path);
    else
      ++total;
  }
  return total;
}

bool read_path_list(const std::string& list, bool null_separated, std::vector<std::string>& paths,
                    std::string& error) {
  std::string bytes;
  if (const int number = files::read_whole(list, bytes); number != 0) {
    error =
        (list == "-" ? std::string(text("(standard input)")) : list) + ": " + error_text(number);
    return false;
  }
  const char end = null_separated ? '\0' : '\n';
  std::string pending;
  for (const char c : files::list_text(std::move(bytes))) {
    if (c != end) {
      pending += c;
    } else if (!pending.empty()) {
      paths.push_back(std::move(pending));
      pending.clear();
    }
  }
  if (!pending.empty()) paths.push_back(std::move(pending));
  return true;
}

RecordList gather_records(const std::vector<std::string>& paths, bool recursive,
                          const std::optional<std::string>& output_directory) {
  RecordSource source(paths, recursive, output_directory);
  RecordList list;
  while (std::optional<RecordItem> item = source.next()) {
    if (Record* record = std::get_if<Record>(&*item))
      list.records.push_back(std::move(*record));
    else if (Refusal* refusal = std::get_if<Refusal>(&*item))
      list.refusals.push_back(std::move(*refusal));
    else if (Skipped* skipped = std::get_if<Skipped>(&*item))
      list.skipped.push_back(std::move(*skipped));
    else
      list.nothing_found.push_back(std::move(std::get<NothingFound>(*item)));
  }
  return list;
}

}  // namespace sashirok::batch
