#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/posix/file_times.h"

// What one process remembers of the host's directories while it finds names,
// so that a lookup costs the same in a directory of any size. None of it
// decides an answer: every answer is the one a fresh listing would give.
namespace sashirok::posix {

// What a name is looked up for, which decides the host entries that can
// stand for its last component.
enum class LookFor : std::uint8_t {
  entry,  // any entry of its DOS form: a directory, a program to run
  file,   // one of the system's files, to open, write or delete: only an
          // entry whose own name is its DOS form, case aside
          // (platform::is_dos_name)
};

// Whether an entry of the form looked for can stand for it: any can for
// LookFor::entry, only one whose own name is the form for LookFor::file.
inline bool can_stand_for(LookFor look_for, bool is_dos_name) {
  return look_for == LookFor::entry || is_dos_name;
}

// The DOS form of a host entry of plain ASCII, worked out without the text
// converter or the heap: such a name is its own Shift-JIS form.
struct AsciiForm {
  bool ascii = false;        // the name is plain ASCII; nothing else is worked out
  bool has_form = false;     // it can be an old-system name
  bool is_dos_name = false;  // the form is the name itself, case aside
                             // (platform::is_dos_name)
  char bytes[12] = {};
  std::size_t length = 0;
  std::string_view form() const { return {bytes, length}; }
};
AsciiForm ascii_dos_form(std::string_view host_name);

// Every host name whose DOS form is `component`, in byte order, when they are
// plain ASCII, few (at most `limit`) and can all be named: a component of
// ASCII without a tilde (which U+203E also becomes), with an extension of at
// most one byte. Nothing otherwise. For LookFor::file only the spellings that
// are the component itself, case aside.
std::optional<std::vector<std::string>> spellings_of(std::string_view component, std::size_t limit,
                                                     LookFor look_for = LookFor::entry);

// One entry of a directory taken in whole.
struct ListedEntry {
  std::string form;
  std::string name;
  bool is_dos_name = false;  // the form is the name itself, case aside
};

// What listings of one host directory answered: for each DOS form asked
// for, and what it was looked up for, the first entry in byte order that
// can stand for it, or none; or, once the whole directory was taken in,
// every form it has. Kept while the directory is the same one, unchanged.
class DirectoryListing {
 public:
  // Whether `now` (the directory's stat now) still describes the listing.
  bool describes(const struct stat& now) const;
  // What the listing answered for `form` looked up for `look_for`: nothing
  // when it was not asked; else the entry, or an empty optional when no
  // entry can stand for it.
  const std::optional<std::string>* answer(std::string_view form, LookFor look_for) const;
  void add_answer(std::string_view form, LookFor look_for, std::optional<std::string> entry);
  // Every entry, in any order: from now on every form is answered, by the
  // first entry in byte order that can stand for it.
  void take_whole(std::vector<ListedEntry> entries);

 private:
  friend class NameCache;
  struct Answer {
    std::string form;
    LookFor look_for;
    std::optional<std::string> entry;
  };
  dev_t device_ = 0;
  ino_t inode_ = 0;
  timespec modified_{};
  timespec changed_{};
  std::vector<Answer> answers_;
  bool whole_ = false;
};

// A directory as it was when something was found in it: its identity and
// its times.
struct DirectoryStamp {
  dev_t device = 0;
  ino_t inode = 0;
  FileTimes times{};
  static DirectoryStamp of(const struct stat& status);
  bool operator==(const DirectoryStamp& other) const;
};

// The process's memory of listings' answers and of the working directory's
// DOS form.
// Listings are forgotten after every command the process runs, and what an
// entry the process creates, deletes or renames can change is forgotten then:
// the listing of its directory, and the working directory's form when that
// directory is one on the way to it. A listing is also dropped when the
// directory's identity or times no longer match, and the working directory's
// form when a directory on the way to it changed; neither is trusted while
// the directory changed so recently that a later change could carry the same
// time.
class NameCache {
 public:
  // The listing of `directory` as remembered, when `now` still matches it.
  const DirectoryListing* listing(const std::string& directory, const struct stat& now) const;
  // Whether a listing made now, of a directory with these times, may be kept.
  static bool may_keep(const FileTimes& times);
  // The listing of `directory` to add answers to: the one kept while it
  // still holds, else a new one.
  DirectoryListing& keep(const std::string& directory, const struct stat& now);

  // The working directory's DOS form found last, for working directory `cwd`.
  const std::string* current_directory(const std::string& cwd) const;
  // `ancestors` are the directories on the way to it, the root's included,
  // as they were before the form was found to lead there.
  void keep_current_directory(const std::string& cwd, std::string form,
                              std::vector<DirectoryStamp> ancestors);
  // What a program this process starts may take from it of the working
  // directory (see hand_down_current_directory); empty when nothing, or when
  // a directory on the way changed so recently that a later change could
  // leave its times as they are.
  std::string handed_down() const;
  // When resolved name `rest` (without its "C:\") is the working
  // directory's form or lies below it, and every directory on the way is as
  // it was when the form was found: the working directory's host path and
  // what of `rest` lies below it.
  std::optional<std::pair<std::string, std::string_view>> below_current_directory(
      std::string_view rest) const;

  void forget();
  void forget_listings();
  // After an entry of the directory `changed` (its stat) was created,
  // deleted or renamed, under whatever path the directory was reached.
  void forget_changes_in(const struct stat& changed);

 private:
  std::unordered_map<std::string, DirectoryListing> listings_;
  std::optional<std::string> cwd_;
  std::string cwd_form_;
  std::vector<DirectoryStamp> cwd_ancestors_;

  // Whether each directory on the way to the working directory is as it was
  // when its form was found, and old enough for its times to tell.
  bool ancestors_unchanged() const;
};

// The directories on the way to working directory `cwd`, the root's first, as
// they are now; nothing when one of them cannot be looked at.
std::optional<std::vector<DirectoryStamp>> stamps_on_the_way(const std::string& cwd);

// Whether `handed_down` (a parent's handed_down()) says that working directory
// `cwd`, whose directories on the way are now `ancestors`, was found to be
// where its form leads, with each of those directories as it is now.
bool found_by_parent(std::string_view handed_down, const std::string& cwd,
                     const std::vector<DirectoryStamp>& ancestors);

// The one of this process.
NameCache& name_cache();

// After the process ran a command: every listing. The working directory's
// form is checked against the directories on the way at each use anyway.
void forget_after_command();
// After the process created, deleted or renamed an entry of host directory
// `directory`; everything when the directory cannot be looked at.
void forget_changes_in(const std::string& directory);

}  // namespace sashirok::posix
