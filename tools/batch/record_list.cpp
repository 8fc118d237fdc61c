#include "record_list.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace sashirok::batch {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kKi2Extension = ".ki2";
constexpr std::string_view kRecordExtensions[] = {".kif", ".kifu", ".csa"};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

class Gatherer {
 public:
  Gatherer(bool recursive, const std::optional<std::string>& output_directory)
      : recursive_(recursive), output_directory_(output_directory) {}

  void add_argument(const std::string& argument) {
    std::error_code error;
    const fs::file_status status = fs::status(argument, error);
    if (error || !fs::exists(status)) {
      refuse(argument, error ? error.message() : "no such file or directory");
    } else if (fs::is_directory(status)) {
      add_directory(argument, fs::path(argument), fs::path());
    } else if (!fs::is_regular_file(status)) {
      refuse(argument, "not a regular file");
    } else if (const std::optional<std::string> extension =
                   record_extension(fs::path(argument).filename().string())) {
      add_record(argument, *extension, fs::path(argument).filename());
    } else {
      refuse(argument, "not a record (.kif .kifu .csa)");
    }
  }

  RecordList take() { return std::move(list_); }

 private:
  // `relative` is where the directory lies under the directory argument.
  void add_directory(const std::string& argument, const fs::path& directory,
                     const fs::path& relative) {
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
      entries.push_back(*it);
    if (error) {
      refuse(directory.string(), error.message());
      return;
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return a.path().filename() < b.path().filename();
    });
    for (const fs::directory_entry& entry : entries) {
      const fs::path name = entry.path().filename();
      std::error_code ignored;
      if (entry.is_regular_file(ignored)) {
        if (const std::optional<std::string> extension = record_extension(name.string()))
          add_record(entry.path().string(), *extension, relative / name);
      } else if (recursive_ && entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        add_directory(argument, entry.path(), relative / name);
      }
    }
  }

  void add_record(const std::string& path, const std::string& extension, const fs::path& relative) {
    fs::path output = output_directory_ ? fs::path(*output_directory_) / relative : fs::path(path);
    output.replace_extension(kKi2Extension);
    std::error_code error;
    const fs::path record_key = fs::weakly_canonical(fs::absolute(path), error);
    const std::string output_key = fs::absolute(output, error).lexically_normal().string();
    const auto [first, inserted] = outputs_.emplace(output_key, Taken{record_key, path});
    if (!inserted) {
      if (first->second.record_key != record_key)
        refuse(path, "its KI2 record " + output.string() + " is that of " + first->second.path);
      return;
    }
    list_.records.push_back(Record{path, extension, output.string()});
  }

  void refuse(const std::string& path, std::string reason) {
    list_.refusals.push_back(Refusal{path, std::move(reason)});
  }

  struct Taken {
    fs::path record_key;
    std::string path;
  };
  bool recursive_;
  const std::optional<std::string>& output_directory_;
  std::map<std::string, Taken> outputs_;  // KI2 records already given to a record
  RecordList list_;
};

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

RecordList gather_records(const std::vector<std::string>& paths, bool recursive,
                          const std::optional<std::string>& output_directory) {
  Gatherer gatherer(recursive, output_directory);
  for (const std::string& path : paths) gatherer.add_argument(path);
  return gatherer.take();
}

}  // namespace sashirok::batch
