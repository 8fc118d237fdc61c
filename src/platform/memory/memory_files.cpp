/*
 * Plays the old system's open, create, read, write and close over files held in memory. The tree
 * is one sorted map from full path to shared data, where a null pointer marks a directory; roots
 * are not in it and exist through the drive table. World-building methods edit the maps and throw
 * on a bad path, while the five calls report trouble as results and log a line. Each counts itself
 * and meets a due fault first, then checks handle, name and rights, and changes files last. Open
 * handles share the file's data, so it outlives its name.
 */
#include "platform/memory/memory_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace sashirok::memory {

using platform::Access;
using platform::FileResult;
using platform::Handle;

namespace {

constexpr std::size_t kRootLength = 3;  // "C:\"

bool has_drive_root(std::string_view path) {
  return path.size() >= kRootLength && path[0] >= 'A' && path[0] <= 'Z' && path[1] == ':' &&
         path[2] == '\\';
}

// No empty component: not "C:\A\\B", not "C:\A\".
bool components_ok(std::string_view path) {
  // The path must have passed has_drive_root(), since back() and the index below read it
  // unchecked. A bare root ends in a backslash and has to be let through before the next test.
  if (path.size() == kRootLength) return true;
  if (path.back() == '\\') return false;
  // The search starts behind the root's own backslash, so in "C:\\A" it sees only "\A" and finds
  // no pair; the second test catches that case.
  return path.substr(kRootLength).find("\\\\") == std::string_view::npos &&
         path[kRootLength] != '\\';
}

// The key of a path given to a world-building call.
std::string world_key(std::string_view path) {
  // Just one backslash is dropped, and none from a root: "C:\A\" becomes "C:\A", while "C:\A\\"
  // becomes "C:\A\" and is thrown out below.
  if (path.size() > kRootLength && path.back() == '\\') path.remove_suffix(1);
  if (!has_drive_root(path) || !components_ok(path)) {
    throw std::invalid_argument("not a resolved name: " + std::string(path));
  }
  return std::string(path);
}

std::string_view parent_of(std::string_view path) {
  // The result has the form of a key: "C:\REC\G.TXT" gives "C:\REC", but for "C:\X" the last
  // backslash, at index 2, belongs to the root and is kept.
  std::size_t last = path.rfind('\\');
  return path.substr(0, last == kRootLength - 1 ? kRootLength : last);
}

std::string hex(std::uint8_t code) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", code);
  return std::string(text) + "h";
}

const char* access_name(Access access) { return access == Access::read ? "read" : "write"; }

char upper(char drive) {
  return drive >= 'a' && drive <= 'z' ? static_cast<char>(drive - 32) : drive;
}

// A refusal whose extended error is its own code.
Fault refused(dos::Error code) { return Fault::refusal(code, code); }

}  // namespace

Fault Fault::access_denied() { return refused(dos::Error::access_denied); }
Fault Fault::sharing_violation() {
  return refusal(dos::Error::access_denied, dos::Error::sharing_violation);
}
Fault Fault::lock_violation() {
  return refusal(dos::Error::access_denied, dos::Error::lock_violation);
}
Fault Fault::too_many_open_files() { return refused(dos::Error::too_many_open_files); }
Fault Fault::file_not_found() { return refused(dos::Error::file_not_found); }
Fault Fault::path_not_found() { return refused(dos::Error::path_not_found); }
Fault Fault::refusal(dos::Error code, dos::Error extended) {
  return {FileResult::refusal(code), extended};
}
Fault Fault::critical(dos::Critical code) {
  // The old system numbers drive errors as extended errors from 13h on.
  return {FileResult::drive_error(code),
          static_cast<dos::Error>(static_cast<std::uint8_t>(dos::Error::write_protect) +
                                  static_cast<std::uint8_t>(code))};
}
Fault Fault::critical_sharing_violation() {
  return {FileResult::drive_error(dos::Critical::general_failure), dos::Error::sharing_violation};
}

MemoryFileServices::MemoryFileServices() { add_drive('C'); }

// --- The world -------------------------------------------------------------

void MemoryFileServices::add_drive(char drive) { drives_.try_emplace(upper(drive)); }

// Keys of drives_ are capitals, so the letter is raised before the lookup, and adding the drive
// first means at() finds it.
MemoryFileServices::Drive& MemoryFileServices::drive_state(char letter) {
  letter = upper(letter);
  add_drive(letter);
  return drives_.at(letter);
}

// Makes the directories above the last component, which is left to the caller: for "C:\WORK\SUB"
// that is "C:\WORK" alone.
void MemoryFileServices::make_parents(std::string_view path) {
  drive_state(path[0]);
  for (std::size_t at = path.find('\\', kRootLength); at != std::string_view::npos;
       at = path.find('\\', at + 1)) {
    std::string_view ancestor = path.substr(0, at);
    // try_emplace() without a value stores a null pointer, which is a directory, and leaves an
    // existing entry alone. A file met here already has its own parents, so the throw leaves
    // nothing half made.
    auto [it, made] = entries_.try_emplace(std::string(ancestor));
    if (!made && it->second) {
      throw std::invalid_argument("a file on the way: " + std::string(ancestor));
    }
  }
}

void MemoryFileServices::make_directory(std::string_view path) {
  std::string key = world_key(path);
  make_parents(key);
  if (key.size() == kRootLength) return;
  auto [it, made] = entries_.try_emplace(key);
  if (!made && it->second) throw std::invalid_argument("a file, not a directory: " + key);
}

void MemoryFileServices::put_file(std::string_view path, std::string contents, bool read_only) {
  std::string key = world_key(path);
  if (key.size() == kRootLength) throw std::invalid_argument("a root, not a file: " + key);
  make_parents(key);
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    entries_.emplace(key, std::make_shared<FileData>(FileData{std::move(contents), read_only}));
  } else if (!it->second) {
    throw std::invalid_argument("a directory, not a file: " + key);
  } else {
    *it->second = FileData{std::move(contents), read_only};
  }
}

std::optional<std::string> MemoryFileServices::contents(std::string_view path) const {
  auto it = entries_.find(path);
  if (it == entries_.end() || !it->second) return std::nullopt;
  return it->second->bytes;
}

const std::string* MemoryFileServices::file_bytes(std::string_view path) const {
  auto it = entries_.find(path);
  return it == entries_.end() || !it->second ? nullptr : &it->second->bytes;
}

bool MemoryFileServices::is_read_only(std::string_view path) const {
  auto it = entries_.find(path);
  return it != entries_.end() && it->second && it->second->read_only;
}

bool MemoryFileServices::exists(std::string_view path) const {
  Lookup found = look_up(path);
  return found == Lookup::file || found == Lookup::directory;
}

std::vector<std::string> MemoryFileServices::entry_names(std::string_view path) const {
  std::vector<std::string> names;
  if (look_up(path) != Lookup::directory) return names;
  // Keys sort by bytes, so what lies below a directory forms one run that starts at its name plus
  // a backslash. A root already ends in one.
  std::string inside(path);
  if (inside.back() != '\\') inside += '\\';
  for (auto it = entries_.lower_bound(inside); it != entries_.end() && it->first.starts_with(inside);
       ++it) {
    // Deeper entries are in the same run: below "A:\REC", "SUB\DEEP.TXT" still holds a backslash
    // and is passed over, while "SUB" has an entry of its own.
    const std::string_view name = std::string_view(it->first).substr(inside.size());
    if (name.find('\\') == std::string_view::npos) names.emplace_back(name);
  }
  return names;
}

void MemoryFileServices::remove(std::string_view path) {
  std::string key = world_key(path);
  if (key.size() == kRootLength) throw std::invalid_argument("a root cannot be removed: " + key);
  // The directory and its contents need two erasures because other keys may sort between them:
  // "C:\A.TXT" falls between "C:\A" and "C:\A\", since a dot comes before a backslash. The added
  // backslash also keeps "C:\AB" from being taken for a child.
  std::string inside = key + "\\";
  entries_.erase(key);
  entries_.erase(entries_.lower_bound(inside),
                 std::find_if(entries_.lower_bound(inside), entries_.end(),
                              [&](const auto& e) { return !e.first.starts_with(inside); }));
}

void MemoryFileServices::set_current_directory(char drive, std::string directory) {
  // This may throw, so it runs before the drive's state is touched. The letter is raised because
  // world_key() accepts capitals only.
  if (!directory.empty()) make_directory(std::string{upper(drive), ':', '\\'} + directory);
  Drive& d = drive_state(drive);
  d.current_directory = std::move(directory);
  d.unreadable = false;
}

void MemoryFileServices::make_current_directory_unreadable(char drive) {
  drive_state(drive).unreadable = true;
}

void MemoryFileServices::set_free_space(char drive, std::size_t bytes) {
  drive_state(drive).free_space = bytes;
}

void MemoryFileServices::set_directory_capacity(std::string_view directory, std::size_t entries) {
  std::string key = world_key(directory);
  make_directory(key);
  // world_key() gives the same form that parent_of() yields, so create() can find the limit. Only
  // create() applies it; put_file() and make_directory() may go beyond it.
  capacities_[key] = entries;
}

void MemoryFileServices::set_read_split(
    std::function<std::size_t(std::size_t call_number, std::size_t asked)> split) {
  read_split_ = std::move(split);
  split_reads_ = 0;
}

void MemoryFileServices::fail(Op op, int nth, Fault fault, bool and_after) {
  // The target is an absolute call number: after three reads, nth = 2 is stored as 5, and
  // due_fault() compares it with the running count.
  faults_.push_back({op, calls(op) + std::max(nth, 1), fault, and_after});
}

void MemoryFileServices::clear_faults() { faults_.clear(); }

int MemoryFileServices::calls(Op op) const { return calls_[static_cast<std::size_t>(op)]; }

int MemoryFileServices::open_handles() const {
  return static_cast<int>(
      std::count_if(handles_.begin(), handles_.end(), [](const auto& h) { return h.has_value(); }));
}

// --- Helpers of the calls --------------------------------------------------

MemoryFileServices::Lookup MemoryFileServices::look_up(std::string_view name) const {
  if (!has_drive_root(name) || !components_ok(name)) return Lookup::no_path;
  if (!drives_.contains(name[0])) return Lookup::no_drive;
  if (name.size() == kRootLength) return Lookup::directory;
  for (std::size_t at = name.find('\\', kRootLength); at != std::string_view::npos;
       at = name.find('\\', at + 1)) {
    // An ancestor that is missing and one that is a file give the same answer: with a file G.TXT,
    // "C:\REC\G.TXT\X" is no_path.
    auto it = entries_.find(name.substr(0, at));
    if (it == entries_.end() || it->second) return Lookup::no_path;
  }
  auto it = entries_.find(name);
  if (it == entries_.end()) return Lookup::missing;
  return it->second ? Lookup::file : Lookup::directory;
}

std::size_t MemoryFileServices::entries_in(std::string_view directory) const {
  std::string prefix(directory);
  if (prefix.size() > kRootLength) prefix += '\\';
  std::size_t count = 0;
  for (auto it = entries_.lower_bound(prefix);
       it != entries_.end() && it->first.starts_with(prefix); ++it) {
    if (it->first.find('\\', prefix.size()) == std::string::npos) ++count;
  }
  return count;
}

std::optional<Handle> MemoryFileServices::free_handle() const {
  for (int h = kFirstHandle; h < kHandleCount; ++h) {
    if (!handles_[static_cast<std::size_t>(h)]) return h;
  }
  return std::nullopt;
}

MemoryFileServices::OpenFile* MemoryFileServices::open_file(Handle handle) {
  if (handle < kFirstHandle || handle >= kHandleCount) return nullptr;
  auto& slot = handles_[static_cast<std::size_t>(handle)];
  return slot ? &*slot : nullptr;
}

std::optional<Fault> MemoryFileServices::due_fault(Op op) {
  int call = ++calls_[static_cast<std::size_t>(op)];
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    // Skips faults for another op, those whose call is still to come, and single ones whose call
    // has passed. A single fault that lost to an earlier one on its call therefore never fires
    // later.
    if (it->op != op || call < it->call || (call > it->call && !it->and_after)) continue;
    // Copied first, because erase() destroys the stored fault.
    Fault fault = it->fault;
    if (!it->and_after) faults_.erase(it);
    return fault;
  }
  return std::nullopt;
}

FileResult MemoryFileServices::refuse(dos::Error code, const std::string& call) {
  return met(refused(code), call);
}

FileResult MemoryFileServices::met(const Fault& fault, const std::string& call) {
  const FileResult& r = fault.result;
  // A done fault leaves extended_ as it was; a refusal or drive error replaces it, and successes
  // never clear it.
  if (r.done()) {
    log_.push_back(call + " -> done");
    return r;
  }
  extended_ = fault.extended;
  log_.push_back(call + (r.kind == FileResult::Kind::refused ? " -> refused " : " -> critical ") +
                 hex(r.code) + ", extended " + hex(static_cast<std::uint8_t>(fault.extended)));
  return r;
}

FileResult MemoryFileServices::opened(Handle handle, std::string_view path, OpenFile file,
                                      const std::string& call) {
  file.drive = path[0];
  handles_[static_cast<std::size_t>(handle)] = std::move(file);
  log_.push_back(call + " -> " + std::to_string(handle));
  return FileResult::ok();
}

// --- The calls ---------------------------------------------------------------

FileResult MemoryFileServices::open(std::string_view name, Access access, Handle& handle) {
  std::string call = "open " + std::string(name) + " " + access_name(access);
  if (auto fault = due_fault(Op::open)) return met(*fault, call);
  // The old system takes a free handle before it looks at the name.
  std::optional<Handle> free = free_handle();
  if (!free) return refuse(dos::Error::too_many_open_files, call);
  switch (look_up(name)) {
    case Lookup::no_drive:
      return refuse(dos::Error::invalid_drive, call);
    case Lookup::no_path:
      return refuse(dos::Error::path_not_found, call);
    case Lookup::missing:
      return refuse(dos::Error::file_not_found, call);
    case Lookup::directory:
      return refuse(dos::Error::access_denied, call);
    case Lookup::file:
      break;
  }
  const Entry& file = entries_.find(name)->second;
  if (access == Access::write && file->read_only) return refuse(dos::Error::access_denied, call);
  // The caller's handle is set only once the checks are over, so a refusal leaves it as it was.
  // Opening for writing keeps the old bytes; writing starts over them at position 0.
  handle = *free;
  return opened(handle, name, {file, access}, call);
}

FileResult MemoryFileServices::create(std::string_view name, Handle& handle) {
  std::string call = "create " + std::string(name);
  if (auto fault = due_fault(Op::create)) return met(*fault, call);
  std::optional<Handle> free = free_handle();
  if (!free) return refuse(dos::Error::too_many_open_files, call);
  Lookup found = look_up(name);
  switch (found) {
    case Lookup::no_drive:
      return refuse(dos::Error::invalid_drive, call);
    case Lookup::no_path:
      return refuse(dos::Error::path_not_found, call);
    case Lookup::directory:
      return refuse(dos::Error::access_denied, call);
    case Lookup::file:
      if (entries_.find(name)->second->read_only) return refuse(dos::Error::access_denied, call);
      break;
    case Lookup::missing: {
      // The limit concerns new names only. With a capacity of 1 and OLD.KI2 present, NEW.KI2 is
      // refused, while OLD.KI2 can still be created over.
      auto capacity = capacities_.find(parent_of(name));
      if (capacity != capacities_.end() && entries_in(parent_of(name)) >= capacity->second) {
        return met(Fault::refusal(dos::Error::access_denied, dos::Error::cannot_make), call);
      }
      break;
    }
  }
  // For a missing name this inserts a null pointer, which would read as a directory until the
  // branch below fills it. An existing file is emptied in place, so other handles on it see it
  // shrink.
  Entry& file = entries_[std::string(name)];
  if (found == Lookup::file) {
    *file = FileData{};
  } else {
    file = std::make_shared<FileData>();
  }
  handle = *free;
  return opened(handle, name, {file, Access::write}, call);
}

FileResult MemoryFileServices::read(Handle handle, char* buffer, std::size_t size,
                                    std::size_t& count) {
  std::string call = "read " + std::to_string(handle) + " " + std::to_string(size);
  count = 0;
  if (auto fault = due_fault(Op::read)) return met(*fault, call);
  OpenFile* f = open_file(handle);
  if (!f) return refuse(dos::Error::invalid_handle, call);
  if (f->access != Access::read) return refuse(dos::Error::access_denied, call);
  const std::string& bytes = f->file->bytes;
  // Another handle or put_file() may have shortened the file below this position; the test keeps
  // the subtraction from wrapping round.
  std::size_t left = f->position < bytes.size() ? bytes.size() - f->position : 0;
  count = std::min(size, left);
  if (count > 0 && read_split_) {
    // The split is asked only when bytes are left, so its call number skips reads at the end. A
    // result of 0 is raised to 1, since a count of 0 would look like the end of the file.
    count = std::clamp<std::size_t>(read_split_(++split_reads_, size), 1, count);
  }
  if (count > 0) {
    std::memcpy(buffer, bytes.data() + f->position, count);
    f->position += count;
  }
  log_.push_back(call + " -> " + std::to_string(count));
  return FileResult::ok();
}

FileResult MemoryFileServices::write(Handle handle, const char* bytes, std::size_t size,
                                     std::size_t& taken) {
  std::string call = "write " + std::to_string(handle) + " " + std::to_string(size);
  taken = 0;
  if (auto fault = due_fault(Op::write)) return met(*fault, call);
  OpenFile* f = open_file(handle);
  if (!f) return refuse(dos::Error::invalid_handle, call);
  if (f->access != Access::write) return refuse(dos::Error::access_denied, call);
  std::string& data = f->file->bytes;
  if (size == 0) {
    // A write of no bytes sets the file's length to the current position: at position 3, "new
    // contents" becomes "new".
    data.resize(f->position);
  } else {
    taken = size;
    std::optional<std::size_t>& free = drives_.at(f->drive).free_space;
    if (free) {
      // Overwriting bytes the file has costs nothing; only growth takes space.
      std::size_t room = data.size() + *free;
      // room is the furthest end a write may reach. With 5 bytes in the file and 4 free it is 9: 7
      // bytes from position 0 all fit and use up 2, then 4 bytes from position 7 are cut to 2.
      taken = room > f->position ? std::min(size, room - f->position) : 0;
      std::size_t end = f->position + taken;
      if (end > data.size()) *free -= end - data.size();
    }
    if (taken > 0) {
      // Growing first matters when the file was shortened behind the handle: replace() throws if
      // its start lies past the end, and resize() fills the gap with zero bytes.
      if (f->position + taken > data.size()) data.resize(f->position + taken);
      data.replace(f->position, taken, bytes, taken);
      f->position += taken;
    }
  }
  log_.push_back(call + " -> " + std::to_string(taken));
  return FileResult::ok();
}

FileResult MemoryFileServices::close(Handle handle) {
  std::string call = "close " + std::to_string(handle);
  OpenFile* f = open_file(handle);
  if (auto fault = due_fault(Op::close)) {
    // The null test keeps a handle outside the table from being used as an index.
    if (f) handles_[static_cast<std::size_t>(handle)].reset();
    return met(*fault, call);
  }
  if (!f) return refuse(dos::Error::invalid_handle, call);
  handles_[static_cast<std::size_t>(handle)].reset();
  log_.push_back(call);
  return FileResult::ok();
}

FileResult MemoryFileServices::current_directory(char drive, std::string& directory) {
  // This query is neither counted nor logged and cannot meet an injected fault. The letter is
  // taken as given, so 'c' finds no drive, and on a refusal the caller's string is untouched.
  auto it = drives_.find(drive);
  if (it == drives_.end() || it->second.unreadable) {
    extended_ = dos::Error::invalid_drive;
    return FileResult::refusal(dos::Error::invalid_drive);
  }
  directory = it->second.current_directory;
  return FileResult::ok();
}

}  // namespace sashirok::memory
