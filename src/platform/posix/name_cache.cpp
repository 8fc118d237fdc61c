#include "platform/posix/name_cache.h"

#include <time.h>

#include <algorithm>
#include <array>

namespace sashirok::posix {

namespace {

constexpr std::size_t kBaseBytes = 8;
constexpr std::size_t kExtensionBytes = 3;

// The old file system's rules for one byte of a name, as the seam's
// dos_component applies them.
constexpr std::array<bool, 128> kForbidden = [] {
  std::array<bool, 128> forbidden{};
  for (unsigned char byte = 0; byte < 0x20; ++byte) forbidden[byte] = true;
  for (const char c : std::string_view("*?\"+,:;<=>[]|\\/"))
    forbidden[static_cast<unsigned char>(c)] = true;
  return forbidden;
}();

// Bytes from 80 on are another rule's.
bool is_forbidden(unsigned char byte) { return byte < 0x80 && kForbidden[byte]; }

bool is_lower(unsigned char byte) { return byte >= 'a' && byte <= 'z'; }
bool is_letter(unsigned char byte) { return is_lower(byte) || (byte >= 'A' && byte <= 'Z'); }

char upper(unsigned char byte) {
  return static_cast<char>(is_lower(byte) ? byte - 'a' + 'A' : byte);
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Every spelling of `text` with each letter in either case, appended to each
// of `heads`.
std::vector<std::string> with_cases(const std::vector<std::string>& heads, std::string_view text) {
  std::vector<std::string> all = heads;
  for (const char c : text) {
    std::vector<std::string> next;
    next.reserve(all.size() * 2);
    for (const std::string& head : all) {
      next.push_back(head + c);
      if (is_letter(static_cast<unsigned char>(c)))
        next.push_back(head + static_cast<char>(c - 'A' + 'a'));
    }
    all = std::move(next);
  }
  return all;
}

}  // namespace

AsciiForm ascii_dos_form(std::string_view host_name) {
  AsciiForm result;
  for (const char c : host_name)
    if (static_cast<unsigned char>(c) >= 0x80) return result;
  result.ascii = true;
  if (host_name.empty() || host_name[0] == '.') return result;
  std::size_t base = 0, extension = 0;
  bool in_extension = false;
  for (const char c : host_name) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_forbidden(byte)) return result;
    if (byte == '.') {
      if (in_extension) return result;
      in_extension = true;
      continue;
    }
    // The ninth byte of the base starts the extension; bytes past the
    // extension's third are dropped.
    if (!in_extension && base == kBaseBytes) in_extension = true;
    if (!in_extension) {
      result.bytes[result.length++] = upper(byte);
      ++base;
    } else if (extension < kExtensionBytes) {
      if (extension == 0) result.bytes[result.length++] = '.';
      result.bytes[result.length++] = upper(byte);
      ++extension;
    }
  }
  result.has_form = true;
  // The form only ever upper-cases, puts a dot in or drops bytes: the same
  // length and the same bytes, case aside, is the name itself.
  result.is_dos_name = result.length == host_name.size();
  for (std::size_t i = 0; result.is_dos_name && i < result.length; ++i)
    result.is_dos_name = result.bytes[i] == upper(static_cast<unsigned char>(host_name[i]));
  return result;
}

std::optional<std::vector<std::string>> spellings_of(std::string_view component, std::size_t limit,
                                                     LookFor look_for) {
  const std::size_t dot = component.find('.');
  const std::string_view base = component.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
  if (base.empty() || base.size() > kBaseBytes || extension.size() > 1) return std::nullopt;
  if (dot != std::string_view::npos && extension.empty()) return std::nullopt;
  std::size_t letters = 0;
  for (const char c : component) {
    const auto byte = static_cast<unsigned char>(c);
    // Only a DOS form's own bytes: upper case, nothing that U+203E or a
    // non-ASCII character could also give.
    if (byte >= 0x80 || byte == '~' || is_lower(byte) || (is_forbidden(byte) && byte != '.'))
      return std::nullopt;
    if (is_letter(byte)) ++letters;
  }
  if (extension.find('.') != std::string_view::npos || letters >= 16) return std::nullopt;
  // Only the component's own spellings are its files' names: those that
  // cut down to it (a trailing dot, a ninth byte) are not.
  const bool cut_down = look_for == LookFor::entry;
  const std::size_t count = (std::size_t{1} << letters) *
                            (cut_down && (extension.empty() || base.size() == kBaseBytes) ? 2 : 1);
  if (count > limit) return std::nullopt;

  std::vector<std::string> bases = with_cases({std::string()}, base);
  std::vector<std::string> all;
  all.reserve(count);
  if (extension.empty()) {
    for (const std::string& b : bases) {
      all.push_back(b);
      // A trailing dot leaves no extension.
      if (cut_down) all.push_back(b + '.');
    }
  } else {
    for (const std::string& b : bases) {
      for (const std::string& whole : with_cases({b + '.'}, extension)) all.push_back(whole);
      // A ninth byte starts the extension without a dot.
      if (cut_down && base.size() == kBaseBytes)
        for (const std::string& whole : with_cases({b}, extension)) all.push_back(whole);
    }
  }
  std::sort(all.begin(), all.end());
  return all;
}

DirectoryStamp DirectoryStamp::of(const struct stat& status) {
  return {status.st_dev, status.st_ino, file_times(status)};
}

bool DirectoryStamp::operator==(const DirectoryStamp& other) const {
  return device == other.device && inode == other.inode &&
         same_time(times.modified, other.times.modified) &&
         same_time(times.changed, other.times.changed);
}

bool DirectoryListing::describes(const struct stat& now) const {
  const FileTimes times = file_times(now);
  return now.st_dev == device_ && now.st_ino == inode_ && same_time(times.modified, modified_) &&
         same_time(times.changed, changed_);
}

const std::optional<std::string>* DirectoryListing::answer(std::string_view form,
                                                           LookFor look_for) const {
  for (const Answer& answer : answers_)
    if (answer.form == form && answer.look_for == look_for) return &answer.entry;
  static const std::optional<std::string> none;
  return whole_ ? &none : nullptr;
}

void DirectoryListing::take_whole(std::vector<ListedEntry> entries) {
  std::sort(entries.begin(), entries.end(), [](const ListedEntry& a, const ListedEntry& b) {
    return a.form != b.form ? a.form < b.form : a.name < b.name;
  });
  answers_.clear();
  // For each form, its first entry of all and its first whose own name it is.
  for (std::size_t at = 0; at < entries.size();) {
    std::size_t end = at;
    std::optional<std::string> file;
    for (; end < entries.size() && entries[end].form == entries[at].form; ++end)
      if (!file && can_stand_for(LookFor::file, entries[end].is_dos_name)) file = entries[end].name;
    answers_.push_back({entries[at].form, LookFor::file, std::move(file)});
    answers_.push_back({std::move(entries[at].form), LookFor::entry, std::move(entries[at].name)});
    at = end;
  }
  whole_ = true;
}

void DirectoryListing::add_answer(std::string_view form, LookFor look_for,
                                  std::optional<std::string> entry) {
  answers_.push_back({std::string(form), look_for, std::move(entry)});
}

const DirectoryListing* NameCache::listing(const std::string& directory,
                                           const struct stat& now) const {
  const auto found = listings_.find(directory);
  if (found == listings_.end() || !found->second.describes(now)) return nullptr;
  return &found->second;
}

bool NameCache::may_keep(const FileTimes& times) {
  // A change in the same tick of the file system's clock as the last one
  // would leave the directory's times as they are: a listing is kept only
  // once that tick is surely over. A time without fractions comes from a
  // file system that keeps whole seconds or coarser.
  const timespec& modified = times.modified;
  const timespec& changed = times.changed;
  const timespec& last = (modified.tv_sec > changed.tv_sec ||
                          (modified.tv_sec == changed.tv_sec && modified.tv_nsec > changed.tv_nsec))
                             ? modified
                             : changed;
  const long long margin_ns = last.tv_nsec == 0 ? 3'000'000'000LL : 20'000'000LL;
  timespec clock{};
  if (::clock_gettime(CLOCK_REALTIME, &clock) != 0) return false;
  const long long age_ns = (static_cast<long long>(clock.tv_sec) - last.tv_sec) * 1'000'000'000LL +
                           (clock.tv_nsec - last.tv_nsec);
  return age_ns > margin_ns;
}

DirectoryListing& NameCache::keep(const std::string& directory, const struct stat& now) {
  DirectoryListing& listing = listings_[directory];
  if (listing.describes(now)) return listing;
  listing = DirectoryListing();
  listing.device_ = now.st_dev;
  listing.inode_ = now.st_ino;
  const FileTimes times = file_times(now);
  listing.modified_ = times.modified;
  listing.changed_ = times.changed;
  return listing;
}

const std::string* NameCache::current_directory(const std::string& cwd) const {
  return cwd_ && *cwd_ == cwd && ancestors_unchanged() ? &cwd_form_ : nullptr;
}

bool NameCache::ancestors_unchanged() const {
  if (!std::all_of(cwd_ancestors_.begin(), cwd_ancestors_.end(),
                   [](const DirectoryStamp& stamp) { return may_keep(stamp.times); }))
    return false;
  const std::optional<std::vector<DirectoryStamp>> now = stamps_on_the_way(*cwd_);
  return now && *now == cwd_ancestors_;
}

std::optional<std::vector<DirectoryStamp>> stamps_on_the_way(const std::string& cwd) {
  std::vector<DirectoryStamp> stamps;
  for (std::size_t slash = 0; slash != std::string::npos; slash = cwd.find('/', slash + 1)) {
    struct stat info;
    if (::stat(slash == 0 ? "/" : cwd.substr(0, slash).c_str(), &info) != 0) return std::nullopt;
    stamps.push_back(DirectoryStamp::of(info));
  }
  return stamps;
}

void NameCache::keep_current_directory(const std::string& cwd, std::string form,
                                       std::vector<DirectoryStamp> ancestors) {
  cwd_ = cwd;
  cwd_form_ = std::move(form);
  cwd_ancestors_ = std::move(ancestors);
}

void NameCache::forget() {
  forget_listings();
  cwd_.reset();
  cwd_form_.clear();
  cwd_ancestors_.clear();
}

void NameCache::forget_listings() { listings_.clear(); }

void NameCache::forget_changes_in(const struct stat& changed) {
  // By identity, not path: a directory reached by two paths is one listing.
  std::erase_if(listings_, [&](const auto& kept) {
    return kept.second.device_ == changed.st_dev && kept.second.inode_ == changed.st_ino;
  });
  if (std::any_of(cwd_ancestors_.begin(), cwd_ancestors_.end(), [&](const DirectoryStamp& a) {
        return a.device == changed.st_dev && a.inode == changed.st_ino;
      })) {
    cwd_.reset();
    cwd_form_.clear();
    cwd_ancestors_.clear();
  }
}

namespace {

// "DEVICE:INODE:S.NS:S.NS", the times modified and changed.
std::string stamp_text(const DirectoryStamp& stamp) {
  const auto time = [](const timespec& t) {
    return std::to_string(t.tv_sec) + '.' + std::to_string(t.tv_nsec);
  };
  return std::to_string(stamp.device) + ':' + std::to_string(stamp.inode) + ':' +
         time(stamp.times.modified) + ':' + time(stamp.times.changed);
}

// What is handed down of working directory `cwd` found with `ancestors`:
// "COUNT STAMP... CWD", the working directory last, so that nothing it holds
// needs quoting; empty when one of them changed too recently for its times
// to tell.
std::string hand_down_text(const std::string& cwd, const std::vector<DirectoryStamp>& ancestors) {
  std::string text = std::to_string(ancestors.size());
  for (const DirectoryStamp& stamp : ancestors) {
    if (!NameCache::may_keep(stamp.times)) return {};
    text += ' ' + stamp_text(stamp);
  }
  return text + ' ' + cwd;
}

}  // namespace

std::optional<std::pair<std::string, std::string_view>> NameCache::below_current_directory(
    std::string_view rest) const {
  if (!cwd_ || cwd_form_.empty() || !rest.starts_with(cwd_form_)) return std::nullopt;
  std::string_view below = rest.substr(cwd_form_.size());
  if (!below.empty()) {
    if (below.front() != '\\') return std::nullopt;
    below.remove_prefix(1);
  }
  if (!ancestors_unchanged()) return std::nullopt;
  return std::make_pair(*cwd_, below);
}

std::string NameCache::handed_down() const {
  return cwd_ ? hand_down_text(*cwd_, cwd_ancestors_) : std::string();
}

bool found_by_parent(std::string_view handed_down, const std::string& cwd,
                     const std::vector<DirectoryStamp>& ancestors) {
  const std::string expected = hand_down_text(cwd, ancestors);
  return !expected.empty() && handed_down == expected;
}

NameCache& name_cache() {
  static NameCache cache;
  return cache;
}

void forget_after_command() { name_cache().forget_listings(); }

void forget_changes_in(const std::string& directory) {
  struct stat changed;
  if (::stat(directory.c_str(), &changed) != 0) {
    name_cache().forget();
    return;
  }
  name_cache().forget_changes_in(changed);
}

}  // namespace sashirok::posix
