#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_services.h"
#include "platform/posix/name_cache.h"

// Names of the old system on the host. Drive C: is the host's root and the
// current drive; the current directory is the working directory in its DOS
// form; other drives do not exist. Host names are UTF-8, compared in their
// Shift-JIS form.
namespace sashirok::posix {

// Where a resolved name lies on the host.
struct HostLocation {
  enum class Status : std::uint8_t {
    found,    // `path` is the entry's host path
    missing,  // the directory exists, the entry does not; `path` is the name a
              // new file gets there (empty when the name has no host form)
    no_path,  // a directory on the way does not exist, or another drive
    failed,   // a directory on the way cannot be searched; see `error`
  };
  Status status = Status::no_path;
  std::string path;
  int error = 0;  // errno, when failed
};

// What names are resolved against on the host, and how a resolved name is
// found there. Running out of descriptors anywhere on the way (a directory
// listing, loading the text converter) is EMFILE or ENFILE, never a name that
// is not there.
class HostNames final : public platform::NameContext {
 public:
  char current_drive() override { return 'C'; }
  // The working directory with each component in its DOS form. Refused with
  // too many open files (4) when the host ran out of descriptors finding it;
  // else invalid drive on another drive, and when a component has no DOS form
  // or its DOS form would lead elsewhere.
  platform::FileResult current_directory(char drive, std::string& directory) override;

  // Finds resolved name `resolved` ("C:\DIR\FILE.EXT") component by
  // component, case-insensitively, by the DOS form of each host entry: of
  // several entries of one form, the one whose Shift-JIS name is the
  // component, else the first in byte order. Directories on the way are
  // any entries of their form; the last component is one that `look_for`
  // takes (for a file, only an entry whose own name is the form).
  HostLocation locate(std::string_view resolved, LookFor look_for);

  // The host path of `name`, resolved as the old system resolves names and
  // then located. When the last component does not exist, the path of its
  // directory followed by the component's resolved (upper-case) form: where a
  // new file is created. Nothing when the name is bad or a directory on its
  // way does not exist.
  std::optional<std::string> host_path(std::string_view name, LookFor look_for);
};

// HostNames().host_path(name, look_for), for the helper programs: a file they
// delete is looked up as LookFor::file, a directory or a program to run as
// LookFor::entry.
std::optional<std::string> host_path(std::string_view name, LookFor look_for = LookFor::entry);

// The environment entry in which a process hands the programs it starts what
// it found of its working directory: that its DOS form leads there, with the
// directories on the way as they were then. A program takes it only for the
// same working directory with each of those directories unchanged, so an
// entry that is stale, or not this system's, is merely not used.
inline constexpr char kWorkingDirectoryFound[] = "SASHIROK_WORKING_DIRECTORY";
// Sets that entry, or removes it when this process knows nothing to hand
// down; just before a program is started.
void hand_down_current_directory();

}  // namespace sashirok::posix
