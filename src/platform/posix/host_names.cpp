#include "platform/posix/host_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/dos_names.h"
#include "platform/posix/name_cache.h"
#include "platform/posix/terminal_text.h"

namespace sashirok::posix {

using platform::FileResult;
using Status = HostLocation::Status;

namespace {

std::string join(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool is_out_of_descriptors(int error) { return error == EMFILE || error == ENFILE; }

// A converted name, or why there is none: `error` is 0 when the name has no
// form (or the host has no converter at all), else EMFILE or ENFILE, which
// kept the converter from loading.
struct Converted {
  std::optional<std::string> text;
  int error = 0;
};

Converted sjis_of_host_name(std::string_view host_name) {
  std::optional<std::string> sjis = utf8_to_sjis(host_name);
  if (sjis) return {std::move(sjis)};
  const int error = text_converter_error();
  return {std::nullopt, is_out_of_descriptors(error) ? error : 0};
}

// The host name whose Shift-JIS form is exactly `component`; none when there
// is none, since a file under any other name could not be found again by
// this one.
Converted host_form(std::string_view component) {
  // Plain ASCII is the same bytes in both: no converter needed.
  if (ascii_dos_form(component).ascii) return {std::string(component)};
  std::string utf8 = sjis_to_utf8(component);
  const Converted back = sjis_of_host_name(utf8);
  if (!back.text || *back.text != component) return {std::nullopt, back.error};
  return {std::move(utf8)};
}

// The DOS form of a host entry, and whether the entry's own name is that
// form (case aside); no form for a host name that is not UTF-8, has no
// Shift-JIS form or cannot be an old-system name: such an entry is never
// matched.
struct EntryForm {
  Converted form;
  bool is_dos_name = false;
};

EntryForm form_of_entry(std::string_view host_name) {
  const AsciiForm ascii = ascii_dos_form(host_name);
  if (ascii.ascii) {
    if (!ascii.has_form) return {};
    return {{std::string(ascii.form())}, ascii.is_dos_name};
  }
  Converted sjis = sjis_of_host_name(host_name);
  if (!sjis.text) return {std::move(sjis)};
  return {{platform::dos_component(*sjis.text)}, platform::is_dos_name(*sjis.text)};
}

Converted dos_form_of_entry(std::string_view host_name) {
  return std::move(form_of_entry(host_name).form);
}

// A directory this large is searched by spellings rather than listed, where
// the spellings are few: below it a listing costs less than the tries.
constexpr off_t kSmallDirectoryBytes = 16 * 1024;
// Up to this size a directory listed is kept whole, every entry's form: its
// few entries cost little to keep, and whatever is asked of it next needs no
// listing of its own.
constexpr off_t kWholeDirectoryBytes = 4 * 1024;
constexpr std::size_t kMostSpellingsTried = 64;

struct Match {
  Status status = Status::no_path;
  std::string name;  // found: the entry; missing: the host form, if any
  int error = 0;
};

Match failed(int error) { return {Status::failed, {}, error}; }

// Which entry of a directory a component names, apart from how the entries
// are come by. An entry stands for `component` when its DOS form is the
// component and `look_for` takes it; the one whose name is the component's
// own host form wins over every other (find_entry looks for it by name
// first); of the others, the first in byte order.
class EntryChoice {
 public:
  EntryChoice(std::string_view component, LookFor look_for)
      : component_(component), look_for_(look_for) {}
  // Whether an entry named `name` could still be the choice.
  bool may_take(std::string_view name) const { return !chosen_ || name < *chosen_; }
  // Host entry `name`, whose DOS form is `form`.
  void offer(std::string_view name, std::string_view form, bool is_dos_name) {
    if (form == component_ && can_stand_for(look_for_, is_dos_name) && may_take(name))
      chosen_ = std::string(name);
  }
  const std::optional<std::string>& chosen() const { return chosen_; }

 private:
  std::string_view component_;
  LookFor look_for_;
  std::optional<std::string> chosen_;
};

// The entry whose name is `host_name` (the component's own host form), by
// name; nothing when there is none.
std::optional<Match> exact_entry(const std::string& directory, const std::string& host_name) {
  struct stat info;
  if (::lstat(join(directory, host_name).c_str(), &info) == 0)
    return Match{Status::found, host_name};
  if (errno == ENOTDIR) return Match{};
  if (errno != ENOENT) return failed(errno);
  return std::nullopt;
}

// The cache's shortcuts, each the same answer as a listing would give: what a
// listing still true answered, or, in a large directory, the first of the
// spellings the form can have that is there (kept as a listing's answer is:
// the tries cost as much each time). Nothing when neither can answer.
std::optional<Match> answer_without_listing(const std::string& directory,
                                            const struct stat& directory_info,
                                            std::string_view component, LookFor look_for,
                                            const Match& missing) {
  if (const DirectoryListing* listing = name_cache().listing(directory, directory_info)) {
    if (const std::optional<std::string>* entry = listing->answer(component, look_for)) {
      if (*entry) return Match{Status::found, **entry};
      return missing;
    }
  }
  if (directory_info.st_size <= kSmallDirectoryBytes ||
      ::faccessat(AT_FDCWD, directory.c_str(), R_OK, AT_EACCESS) != 0)
    return std::nullopt;
  const auto spellings = spellings_of(component, kMostSpellingsTried, look_for);
  if (!spellings) return std::nullopt;
  std::optional<std::string> first;
  for (const std::string& spelling : *spellings) {
    struct stat info;
    if (::lstat(join(directory, spelling).c_str(), &info) == 0) {
      first = spelling;
      break;
    }
    if (errno == ENOTDIR) return Match{};
    if (errno != ENOENT) return failed(errno);
  }
  if (NameCache::may_keep(file_times(directory_info)))
    name_cache().keep(directory, directory_info).add_answer(component, look_for, first);
  if (first) return Match{Status::found, *first};
  return missing;
}

// The entry chosen from a listing of the directory, which the cache keeps
// whole (kWholeDirectoryBytes) or as this answer alone, where
// `directory_info` (null when unknown) allows.
Match listed_entry(const std::string& directory, const struct stat* directory_info,
                   std::string_view component, LookFor look_for, const Match& missing) {
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    // Searchable but not readable: only the exact name could be looked for.
    if (errno == EACCES) return missing;
    return failed(errno);
  }
  const bool whole = directory_info != nullptr && directory_info->st_size <= kWholeDirectoryBytes;
  std::vector<ListedEntry> forms;
  EntryChoice choice(component, look_for);
  int error = 0;
  for (;;) {
    // Only readdir's own errno tells an error from the end; the conversions
    // leave theirs behind.
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (!whole && !choice.may_take(name)) continue;
    // Most entries are plain ASCII: their form is made without the converter.
    const AsciiForm ascii = ascii_dos_form(name);
    EntryForm converted;
    if (!ascii.ascii) {
      converted = form_of_entry(name);
      if (converted.form.error != 0) {
        error = converted.form.error;
        break;
      }
    }
    if (ascii.ascii ? !ascii.has_form : !converted.form.text) continue;
    const std::string_view form =
        ascii.ascii ? ascii.form() : std::string_view(*converted.form.text);
    const bool is_dos_name = ascii.ascii ? ascii.is_dos_name : converted.is_dos_name;
    choice.offer(name, form, is_dos_name);
    if (whole) forms.push_back({std::string(form), std::string(name), is_dos_name});
  }
  ::closedir(listing);
  if (error != 0) return failed(error);
  // Asked again before anything changed, the directory answers the same.
  if (directory_info != nullptr && NameCache::may_keep(file_times(*directory_info))) {
    DirectoryListing& kept = name_cache().keep(directory, *directory_info);
    if (whole)
      kept.take_whole(std::move(forms));
    else
      kept.add_answer(component, look_for, choice.chosen());
  }
  if (choice.chosen()) return {Status::found, *choice.chosen()};
  return missing;
}

// The entry of host directory `directory` that stands for `component`,
// looked up for `look_for`, as EntryChoice has it: the exact name first, then
// the cache's shortcuts, then a listing.
Match find_entry(const std::string& directory, std::string_view component, LookFor look_for) {
  // The exact name is the form itself, so it is also a file's.
  const Converted exact = host_form(component);
  if (exact.error != 0) return failed(exact.error);
  if (exact.text)
    if (std::optional<Match> found = exact_entry(directory, *exact.text)) return *found;
  const Match missing{Status::missing, exact.text.value_or(std::string())};

  struct stat directory_info;
  const bool known = ::stat(directory.c_str(), &directory_info) == 0;
  if (known)
    if (std::optional<Match> answer =
            answer_without_listing(directory, directory_info, component, look_for, missing))
      return *answer;
  return listed_entry(directory, known ? &directory_info : nullptr, component, look_for, missing);
}

std::string working_directory() {
  std::vector<char> buffer(256);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

HostLocation HostNames::locate(std::string_view resolved, LookFor look_for) {
  HostLocation location;
  if (resolved.substr(0, 3) != "C:\\") return location;
  location.path.assign(1, '/');
  std::string_view rest = resolved.substr(3);
  if (rest.empty()) {
    location.status = Status::found;
    return location;
  }
  // Below the working directory, found as its form and unchanged on the
  // way, the walk starts there. A name that is the working directory itself
  // is walked to from the root when a file is looked for: that directory was
  // found as directories are, by its form alone.
  const auto below = name_cache().below_current_directory(rest);
  if (below && (look_for == LookFor::entry || !below->second.empty())) {
    location.path = below->first;
    rest = below->second;
    if (rest.empty()) {
      location.status = Status::found;
      return location;
    }
  }
  platform::walk_components(
      rest, location,
      [look_for](const std::string& directory, std::string_view component, bool last) {
        // Directories on the way are found by their form alone.
        const Match match = find_entry(directory, component, last ? look_for : LookFor::entry);
        return HostLocation{match.status,
                            match.name.empty() ? std::string() : join(directory, match.name),
                            match.error};
      });
  return location;
}

FileResult HostNames::current_directory(char drive, std::string& directory) {
  const FileResult unreadable = FileResult::refusal(dos::Error::invalid_drive);
  const FileResult no_handle = FileResult::refusal(dos::Error::too_many_open_files);
  if (drive != 'C') return unreadable;
  const std::string cwd = working_directory();
  if (cwd.empty() || cwd[0] != '/') return unreadable;
  if (const std::string* known = name_cache().current_directory(cwd)) {
    directory = *known;
    return FileResult::ok();
  }
  std::string form;
  std::string_view rest = cwd;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty()) continue;
    const Converted dos = dos_form_of_entry(part);
    if (dos.error != 0) return no_handle;
    if (!dos.text) return unreadable;
    if (!form.empty()) form += '\\';
    form += *dos.text;
  }
  // The form holds until an entry changes in one of the directories on the
  // way: they are taken as they are before the form is followed.
  std::optional<std::vector<DirectoryStamp>> ancestors = stamps_on_the_way(cwd);
  // A DOS form shared with another entry may lead there instead: names
  // resolved in this directory would then reach another one. The process
  // that started this one may have followed it already, through the same
  // directories unchanged since.
  const char* handed_down = std::getenv(kWorkingDirectoryFound);
  if (!ancestors || handed_down == nullptr || !found_by_parent(handed_down, cwd, *ancestors)) {
    const HostLocation back = locate("C:\\" + form, LookFor::entry);
    if (back.status == Status::failed && is_out_of_descriptors(back.error)) return no_handle;
    if (back.status != Status::found || back.path != cwd) return unreadable;
  }
  if (ancestors) name_cache().keep_current_directory(cwd, form, std::move(*ancestors));
  directory = std::move(form);
  return FileResult::ok();
}

std::optional<std::string> HostNames::host_path(std::string_view name, LookFor look_for) {
  std::string resolved;
  if (platform::resolve_name(name, *this, resolved) != platform::NameStatus::ok)
    return std::nullopt;
  HostLocation location = locate(resolved, look_for);
  if ((location.status != Status::found && location.status != Status::missing) ||
      location.path.empty())
    return std::nullopt;
  return std::move(location.path);
}

std::optional<std::string> host_path(std::string_view name, LookFor look_for) {
  return HostNames().host_path(name, look_for);
}

void hand_down_current_directory() {
  const std::string found = name_cache().handed_down();
  if (found.empty())
    ::unsetenv(kWorkingDirectoryFound);
  else
    ::setenv(kWorkingDirectoryFound, found.c_str(), 1);
}

}  // namespace sashirok::posix
