#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"
#include "platform/host_text.h"

// The files of the host tool's world, the few operations run_tool asks of
// them: the program gives it the host's files (tools/fumenout/host_files.h),
// and a conversion in one process a world of its own.
//
// Paths are the world's own (UTF-8 on the hosts): the one host_path_of gives
// for the record's directory, and that path joined with an entry's name as
// list_directory spelled it (join: "/" between them on POSIX and in a world
// in memory, "\\" on Windows). They appear in the tool's messages as they
// are.
//
// No operation throws. Those that can fail give an errno value of <cerrno>,
// 0 for success: the values error_text has texts for (ENOENT, EACCES, EPERM,
// EISDIR, ENOSPC, EDQUOT, EROFS, EFBIG, EIO), or another, told by its number,
// so that a failure reads alike whatever world gave it.
namespace sashirok::helpers {

// The old-system form of an entry's name (UTF-8); nothing for one that has
// none (not UTF-8, no Shift-JIS form, two dots), which no old name can find.
inline std::optional<std::string> dos_form_of_entry(std::string_view host_name) {
  const std::optional<std::string> sjis = platform::utf8_to_sjis(host_name);
  if (!sjis) return std::nullopt;
  return platform::dos_component(*sjis);
}

struct FormedEntry {
  std::string name;  // as the world spells it
  std::string form;  // dos_form_of_entry(name)
  // Whether the system, in this world, takes the entry for its file of that
  // form: on POSIX only an entry whose own name is the form, case aside
  // (g.txt, G.Txt, not g.txtold, which merely cuts down to G.TXT); on Windows
  // any, as its volumes may lack short names. The run removes only such
  // entries as old listings; the others are a user's files, left as they are.
  bool system_file = false;
};

class ToolFiles {
 public:
  virtual ~ToolFiles() = default;

  // The path of the record's directory, given as the old system names it
  // with "." after it ("C:\REC\.", "rec/."; "C:." or "." for a current
  // directory; Shift-JIS); nothing when the name can be no path of this
  // world.
  virtual std::optional<std::string> host_path_of(std::string_view name) = 0;

  // The path of entry `name` in directory `directory`, with the world's
  // separator between them: "/", added only where the directory does not end
  // with one.
  virtual std::string join(const std::string& directory, std::string_view name) const {
    std::string path = directory;
    if (path.empty() || path.back() != '/') path += '/';
    return path.append(name);
  }

  // Whether `name`, one component of a path (Shift-JIS), names a device of
  // this world rather than a file, with whatever extension: the run then
  // opens nothing. None on POSIX and in a world in memory; on Windows the
  // reserved names (CON, AUX, COM1, ...).
  virtual bool is_device_name(std::string_view name) const {
    static_cast<void>(name);
    return false;
  }

  // Whether `path` is a directory, or a regular file (what a record can
  // be), a link followed in either case; false for a path that is not there.
  virtual bool is_directory(const std::string& path) = 0;
  virtual bool is_regular_file(const std::string& path) = 0;

  // Replaces `entries` with the entries of directory `path` whose form is one
  // of `forms` (which are old-system names, upper case), in any order: the
  // run sorts them by name. "." and ".." have no form. A directory that
  // cannot be listed gives its error (ENOENT, EACCES, ...), and so does a
  // listing that fails halfway.
  virtual int list_directory(const std::string& path, const std::vector<std::string>& forms,
                             std::vector<FormedEntry>& entries) = 0;

  // Replaces `bytes` with the whole file at `path`; EFBIG when it is longer
  // than `limit` bytes.
  virtual int read_file(const std::string& path, std::size_t limit, std::string& bytes) = 0;

  // Puts `bytes` at `path` whole or not at all: a file that was there is
  // replaced, and so is a link, itself: nothing is written through one. A
  // write that fails (ENOSPC, EDQUOT, EROFS, EIO, ...) leaves what was at
  // `path` as it was, and nothing beside it that has an old-system form, so
  // that the conversion run can never take a half-written file for a
  // listing.
  virtual int replace_file(const std::string& path, std::string_view bytes) = 0;

  // Removes the entry at `path`, a link itself and never what it leads to;
  // 0 also when there was none. A directory is not removed (EISDIR, EACCES
  // or EPERM, as the world tells it).
  virtual int remove_file(const std::string& path) = 0;
};

// A short Japanese text (UTF-8) for a result of the operations above.
std::string error_text(int error);

}  // namespace sashirok::helpers
