#include "record_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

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
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The names in `path` but . and .., in byte order; an errno on failure. A
// regular file that is named like no record is left out where the host
// tells (d_type): nothing here takes it, and a directory of many records
// and their KI2 records is held at half the size.
int names_in(const std::string& path, std::vector<std::string>& names) {
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return errno;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
#ifdef DT_REG
    if (entry->d_type == DT_REG && !record_extension(name)) continue;
#endif
    names.emplace_back(name);
  }
  ::closedir(directory);
  std::sort(names.begin(), names.end());
  return 0;
}

enum class Kind { missing, directory, directory_link, file, other };

Kind kind_of(const std::string& path, struct stat& info, int& error) {
  if (::stat(path.c_str(), &info) != 0) {
    error = errno;
    return Kind::missing;
  }
  if (S_ISDIR(info.st_mode)) {
    struct stat link;
    return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? Kind::directory_link
                                                                      : Kind::directory;
  }
  return S_ISREG(info.st_mode) ? Kind::file : Kind::other;
}

// Why an entry named like a record is no record to read: `kind` and `info`
// as kind_of gave them, `error` its errno for a missing one.
std::string not_readable(const std::string& path, Kind kind, const struct stat& info, int error) {
  if (kind == Kind::missing) {
    struct stat link;
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      return fill(text("a symbolic link that leads to no file (%s)"), {error_text(error)});
    return error_text(error);
  }
  if (S_ISFIFO(info.st_mode)) return text("not a regular file (a FIFO)");
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return text("not a regular file (a device)");
  if (S_ISSOCK(info.st_mode)) return text("not a regular file (a socket)");
  return text("not a regular file");
}

std::uint64_t hash_of(std::string_view text) { return std::hash<std::string_view>()(text); }

// Where the KI2 record of the record at `path` (`relative` under its
// directory argument) goes.
fs::path output_of(const std::string& path, const std::string& relative,
                   const std::optional<std::string>& output_directory) {
  fs::path output = output_directory ? fs::path(*output_directory) / relative : fs::path(path);
  output.replace_extension(kKi2Extension);
  return output;
}

// `cwd` is the working directory, which the batch never changes, when known.
std::uint64_t key_of(const fs::path& output, const std::optional<fs::path>& cwd) {
  std::error_code error;
  const fs::path absolute =
      output.is_absolute() || !cwd ? fs::absolute(output, error) : *cwd / output;
  return hash_of(absolute.lexically_normal().string());
}

std::uint64_t file_of(const struct stat& info) {
  return static_cast<std::uint64_t>(info.st_ino) * 1000003u ^
         static_cast<std::uint64_t>(info.st_dev);
}

std::uint64_t file_of(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? file_of(info) : hash_of(path);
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
      struct stat info;
      int error = 0;
      const Kind kind = kind_of(path, info, error);
      if (kind == Kind::file) {
        if (const std::optional<std::string> extension = record_extension(name)) {
          ++walked_entries_;
          if (auto item = record(path, *extension, relative, file_of(info))) return item;
        }
      } else if ((kind == Kind::missing || kind == Kind::other) && record_extension(name)) {
        ++walked_entries_;
        return Skipped{path, not_readable(path, kind, info, error)};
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
    struct stat info;
    int error = 0;
    switch (kind_of(path, info, error)) {
      case Kind::missing:
        return Refusal{path, error_text(error)};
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
    const std::string name = fs::path(path).filename().string();
    const std::optional<std::string> extension = record_extension(name);
    if (!extension) return Refusal{path, text("not a record (.kif .kifu .csa)")};
    if (auto item = record(path, *extension, name, file_of(info))) return item;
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
                                {output.string(), *earlier})};
    }
    return Refusal{path, fill(text("not converted: its KI2 record %s would be that of a record "
                                   "before it too; rename one of them, or convert one on its own "
                                   "with -o DIR"),
                              {output.string()})};
  }
  return Record{path, extension, output.string()};
}

std::optional<std::string> RecordSource::earlier_record(std::uint64_t key, const std::string& path,
                                                        const std::string& relative) {
  const std::uint64_t file = file_of(path);
  const auto is_it = [&](const std::string& candidate, const std::string& candidate_relative) {
    struct stat info;
    int error = 0;
    return record_extension(fs::path(candidate).filename().string()) &&
           kind_of(candidate, info, error) == Kind::file &&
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
  const std::string below = fs::path(relative).parent_path().string();
  for (std::size_t i = 0; i < next_path_; ++i) {
    const std::string& earlier = paths_[i];
    struct stat info;
    int error = 0;
    const Kind kind = kind_of(earlier, info, error);
    if (kind == Kind::file) {
      if (is_it(earlier, fs::path(earlier).filename().string())) return earlier;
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
      struct stat info;
      int error = 0;
      const Kind kind = kind_of(path, info, error);
      if (kind != Kind::directory && kind != Kind::directory_link && record_extension(name))
        ++total;
      if (kind == Kind::directory && recursive) walk(path);
    }
  };
  for (const std::string& path : paths) {
    struct stat info;
    int error = 0;
    const Kind kind = kind_of(path, info, error);
    if (kind == Kind::directory || kind == Kind::directory_link)
      walk(path);
    else
      ++total;
  }
  return total;
}

bool read_path_list(const std::string& list, bool null_separated, std::vector<std::string>& paths,
                    std::string& error) {
  const bool standard_input = list == "-";
  const int fd = standard_input ? STDIN_FILENO : ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
  auto fail = [&](int number) {
    error =
        (standard_input ? std::string(text("(standard input)")) : list) + ": " + error_text(number);
    return false;
  };
  if (fd < 0) return fail(errno);
  const char end = null_separated ? '\0' : '\n';
  std::string pending;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int number = errno;
      if (!standard_input) ::close(fd);
      return fail(number);
    }
    if (count == 0) break;
    for (const char c : std::string_view(buffer, static_cast<std::size_t>(count))) {
      if (c != end) {
        pending += c;
      } else if (!pending.empty()) {
        paths.push_back(std::move(pending));
        pending.clear();
      }
    }
  }
  if (!standard_input) ::close(fd);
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
