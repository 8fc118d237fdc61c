#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_codes.h"
#include "platform/file_services.h"

// The old system's file services over in-memory drives: a world to build,
// for tests, fuzzers, benchmarks and conversions in one process; faults to
// inject and a log to read, for tests.
namespace sashirok::memory {

enum class Op : std::uint8_t { open, create, read, write, close };

// What a call meets instead of its normal work.
struct Fault {
  // The refusal or drive error the call returns; a done result makes the call
  // hand over nothing (a read at the end, a write the disk takes none of).
  platform::FileResult result;
  dos::Error extended = dos::Error::none;  // what extended_error() reports afterwards

  static Fault access_denied();        // refusal 5, extended 5
  static Fault sharing_violation();    // refusal 5, extended 20h
  static Fault lock_violation();       // refusal 5, extended 21h
  static Fault too_many_open_files();  // refusal 4, extended 4
  static Fault file_not_found();       // refusal 2, extended 2
  static Fault path_not_found();       // refusal 3, extended 3
  static Fault refusal(dos::Error code, dos::Error extended);
  // A drive error; extended 13h + code, as the old system reports it.
  static Fault critical(dos::Critical code);
  // A drive error (general failure) whose extended error is 20h.
  static Fault critical_sharing_violation();
};

// Paths of the world and of the calls are resolved names, compared as exact
// bytes: "C:\REC\G123.TXT", a directory as "C:\REC" (a trailing backslash is
// dropped), a root as "C:\". World-building calls throw std::invalid_argument
// for a path that is not of this form or that runs through a file; a drive
// they name is added when missing.
class MemoryFileServices final : public platform::FileServices {
 public:
  // Handles 0-4 are the standard ones; files get 5 to 19.
  static constexpr int kFirstHandle = 5;
  static constexpr int kHandleCount = 20;

  MemoryFileServices();  // drive C: with an empty root; C: current, at its root
  // Not copied: a copy would share the files' bytes with this world.
  MemoryFileServices(const MemoryFileServices&) = delete;
  MemoryFileServices& operator=(const MemoryFileServices&) = delete;

  // The world.
  void add_drive(char drive);  // an empty root; nothing when it exists
  void make_directory(std::string_view path);  // makes missing parents too
  // Makes parents; replaces an existing file's bytes and attribute in place,
  // so handles open on it see the new bytes.
  void put_file(std::string_view path, std::string contents, bool read_only = false);
  std::optional<std::string> contents(std::string_view path) const;  // nothing when no such file
  // The file's bytes where they lie, for reading them without a copy; null
  // when no such file. Good until the world changes.
  const std::string* file_bytes(std::string_view path) const;
  bool is_read_only(std::string_view path) const;                    // a file with that attribute
  bool exists(std::string_view path) const;                          // file or directory
  // The names of the entries right inside directory `path`, files and
  // directories, in byte order; none for a path that is no directory.
  std::vector<std::string> entry_names(std::string_view path) const;
  // A file, or a directory with all it holds; nothing when missing. Handles
  // open on a removed file keep working on its bytes.
  void remove(std::string_view path);
  // "WORK\SUB" ("" is the root), made when missing; readable again.
  void set_current_directory(char drive, std::string directory);
  void make_current_directory_unreadable(char drive);
  // The bytes that writes may still add to files on the drive; a write past
  // them takes only part (disk full). Cutting or emptying files gives none
  // back. Unlimited until set.
  void set_free_space(char drive, std::size_t bytes);
  // The number of entries `directory` can hold: a create of a new file beyond
  // it is refused 5 with extended 52h. Unlimited until set.
  void set_directory_capacity(std::string_view directory, std::size_t entries);
  // How many bytes each read hands over at most; lets a test split the file's
  // bytes into reads anywhere. `call_number` counts from 1 the reads under
  // this split that have bytes to hand over; each hands over at least 1.
  void set_read_split(std::function<std::size_t(std::size_t call_number, std::size_t asked)> split);

  // Faults: the `nth` call of `op` counted from now (1 = the next one; below
  // 1 counts as 1) meets `fault`; with `and_after`, every later call of `op`
  // meets it too. A faulted call does nothing (no byte read, written or
  // created), except that a faulted close still releases its handle, as the
  // old system leaves a handle it failed to close unusable. When several
  // faults are due, the one set first wins.
  void fail(Op op, int nth, Fault fault, bool and_after = false);
  void clear_faults();
  int calls(Op op) const;  // calls of `op` since construction, faulted and refused ones too

  // Observation: one line per call, e.g. "open C:\X.TXT read -> 5",
  // "create C:\KI2\G.KI2 -> 6", "write 6 512 -> 512", "read 5 512 -> 0",
  // "close 6"; a refused or failed call ends in "-> refused 05h, extended
  // 20h" or "-> critical 02h, extended 15h".
  const std::vector<std::string>& log() const { return log_; }
  void clear_log() { log_.clear(); }
  int open_handles() const;  // file handles, not the standard ones

  platform::FileResult open(std::string_view name, platform::Access access,
                            platform::Handle& handle) override;
  platform::FileResult create(std::string_view name, platform::Handle& handle) override;
  platform::FileResult read(platform::Handle handle, char* buffer, std::size_t size,
                            std::size_t& count) override;
  platform::FileResult write(platform::Handle handle, const char* bytes, std::size_t size,
                             std::size_t& taken) override;
  platform::FileResult close(platform::Handle handle) override;
  dos::Error extended_error() override { return extended_; }
  char current_drive() override { return current_drive_; }
  platform::FileResult current_directory(char drive, std::string& directory) override;

 private:
  struct FileData {
    std::string bytes;
    bool read_only = false;
  };
  // A directory has no data.
  using Entry = std::shared_ptr<FileData>;
  struct Drive {
    std::string current_directory;
    bool unreadable = false;
    std::optional<std::size_t> free_space;
  };
  struct OpenFile {
    std::shared_ptr<FileData> file;
    platform::Access access = platform::Access::read;
    std::size_t position = 0;
    char drive = 'C';
  };
  struct PendingFault {
    Op op;
    int call;
    Fault fault;
    bool and_after;
  };
  enum class Lookup : std::uint8_t { file, directory, missing, no_path, no_drive };

  Lookup look_up(std::string_view name) const;
  Drive& drive_state(char letter);  // added when missing
  void make_parents(std::string_view path);
  std::size_t entries_in(std::string_view directory) const;
  std::optional<platform::Handle> free_handle() const;
  OpenFile* open_file(platform::Handle handle);
  // Counts the call; the fault it meets, if any, now taken.
  std::optional<Fault> due_fault(Op op);
  platform::FileResult refuse(dos::Error code, const std::string& call);
  platform::FileResult met(const Fault& fault, const std::string& call);
  platform::FileResult opened(platform::Handle handle, std::string_view path, OpenFile file,
                              const std::string& call);

  std::map<char, Drive> drives_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::map<std::string, std::size_t, std::less<>> capacities_;
  std::array<std::optional<OpenFile>, kHandleCount> handles_{};
  std::function<std::size_t(std::size_t, std::size_t)> read_split_;
  std::size_t split_reads_ = 0;
  std::vector<PendingFault> faults_;
  std::array<int, 5> calls_{};
  std::vector<std::string> log_;
  dos::Error extended_ = dos::Error::none;
  char current_drive_ = 'C';
};

}  // namespace sashirok::memory
