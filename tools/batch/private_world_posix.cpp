/*
 * Makes and tears down the directories in which sashirok runs. WorldPlace::make is the only way
 * in, since the constructor is private: it takes the first candidate whose path passes
 * directory_form and the length limit, creates a directory there with a random name and writes the
 * shared input file. Worlds are then made, cleaned and found by index, and their paths are derived
 * from path_ each time, so the object keeps no list of them. Creating directories, writing and
 * linking go through the WorldCalls given to make, and the place removes its whole tree when it is
 * destroyed.
 */
#include "private_world.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/dos_names.h"
#include "platform/host_text.h"
#include "platform/posix/host_names.h"
#include "platform/user_language.h"

namespace sashirok::batch {

namespace fs = std::filesystem;

namespace {

// The settings keys, each followed by the world's own directory.
constexpr char kSettings[] =
    "QZSYSTEMDIR\x81\x46./\r\n"  // QZSYSTEMDIR：./
    "QZ\x82\x51\x8A\xFB\x95\x88"
    "DIR\x81\x46./\r\n"  // QZ２棋譜DIR：./
    "KI2\x8A\xFB\x95\x88"
    "DIR \x81\x46./\r\n";  // KI2棋譜DIR ：./
constexpr char kSettingsName[] = "sashirok.env";
constexpr char kToolName[] = "fumenout";

// "C:\" in front of every resolved name, and the longest name sashirok or the
// helpers resolve in a world: SASHIROK.ENV, BATCHREC.KIF, .TXT, .KI2.
constexpr std::size_t kDrivePrefix = 3;
// Eight characters, a dot and three more: 8 + 1 + 3 = 12.
constexpr std::size_t kLongestWorldName = 12;
constexpr std::size_t kPlaceNameLength = 8;  // "SB" and six letters or digits

// Counts from 1 where callers count from 0, so index 3 is "W4". Upper case keeps the name equal to
// its own 8.3 form.
std::string world_name(unsigned index) {
  std::string name(1, 'W');
  name += std::to_string(index + 1);
  return name;
}

// 0, or the errno that kept `bytes` from being written whole.
int write_file(const std::string& path, const std::string& bytes, const WorldCalls& calls) {
  // O_CLOEXEC keeps the descriptor out of any program started while the file is open.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int error = 0;
  std::size_t written = 0;
  // A write may take only part of the bytes, so the loop goes on from where the last one stopped.
  while (written < bytes.size()) {
    const ssize_t count = calls.write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // A count of 0 sets no errno and would repeat forever, so it is reported as EIO.
      error = count < 0 ? errno : EIO;
      break;
    }
    written += static_cast<std::size_t>(count);
  }
  // Some file systems report a failed write only on close. An error already found by the loop is
  // kept, since it came first.
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// Resolves symbolic links, which directory_form needs gone because it compares paths as text. On
// failure errno still holds the reason, and make reads it at once.
std::optional<std::string> real_directory(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string result(real);
  std::free(real);
  return result;
}

}  // namespace

// The literals are split before DIR because D is a hexadecimal digit: joined, "\x88" and "DIR"
// would read as the single escape \x88D.
std::string world_settings() { return kSettings; }

// Converts each component through Shift-JIS to its 8.3 form and joins them with backslashes:
// "/Records/a_long_name" becomes "RECORDS\A_LONG_N.AME". "/" gives an empty string, which is a
// valid form and not the same as nothing.
std::optional<std::string> directory_form(const std::string& directory) {
  std::string form;
  std::string_view rest = directory;
  if (rest.empty() || rest[0] != '/') return std::nullopt;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // The leading slash and doubled slashes leave empty parts.
    if (part.empty()) continue;
    const std::optional<std::string> sjis = platform::utf8_to_sjis(part);
    const std::optional<std::string> dos = sjis ? platform::dos_component(*sjis) : std::nullopt;
    if (!dos) return std::nullopt;
    if (!form.empty()) form += '\\';
    form += *dos;
  }
  // Two entries of one directory can share an 8.3 form, so the form is resolved back to a host
  // path and must give the same directory. A trailing slash is dropped first, as it would spoil
  // the comparison.
  const std::optional<std::string> back = posix::host_path("C:\\" + form);
  const std::string physical = directory.size() > 1 && directory.back() == '/'
                                   ? directory.substr(0, directory.size() - 1)
                                   : directory;
  if (!back || *back != physical) return std::nullopt;
  return form;
}

std::vector<std::string> world_place_candidates() {
  std::vector<std::string> candidates;
  // An empty TMPDIR counts as unset.
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir != '\0')
    candidates.emplace_back(tmpdir);
  candidates.emplace_back("/tmp");
  candidates.emplace_back("/var/tmp");
  return candidates;
}

std::unique_ptr<WorldPlace> WorldPlace::make(const std::vector<std::string>& candidates,
                                             unsigned worlds, std::string& why,
                                             const WorldCalls& calls) {
  // The last world has the longest name, so a path that fits it fits the others: for 12 worlds it
  // is "W12", three characters.
  const std::size_t world_length = world_name(worlds - 1).size();
  std::random_device random;
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  why.clear();
  auto fault = [&why](const std::string& candidate, const std::string& reason) {
    if (!why.empty()) why += "; ";
    why += candidate + ": " + reason;
  };
  for (const std::string& candidate : candidates) {
    const std::optional<std::string> parent = real_directory(candidate);
    if (!parent) {
      fault(candidate, platform::error_text(errno));
      continue;
    }
    const std::optional<std::string> form = directory_form(*parent);
    if (!form) {
      fault(candidate, platform::text("a directory on its path has no 8.3 name"));
      continue;
    }
    // C:\FORM\SBXXXXXX\Wn\BATCHREC.KIF
    const std::size_t longest = kDrivePrefix + form->size() + (form->empty() ? 0 : 1) +
                                kPlaceNameLength + 1 + world_length + 1 + kLongestWorldName;
    // A form of 40 bytes with four worlds comes to 3 + 40 + 1 + 8 + 1 + 2 + 1 + 12 = 68.
    if (longest > platform::kMaxResolvedName) {
      fault(candidate, platform::text("its path is too long for 8.3 names"));
      continue;
    }
    // Upper case only: the name is then its own 8.3 form, and an exact match
    // wins over any other entry that shares that form.
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = "SB";
      for (std::size_t i = name.size(); i < kPlaceNameLength; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
      const std::string path = (*parent == "/" ? std::string() : *parent) + "/" + name;
      // Creating the directory is also the test that the name is free, so two batches cannot take
      // the same one. EEXIST draws another name; any other error gives up this candidate.
      if (calls.make_directory(path.c_str(), 0700) != 0) {
        if (errno == EEXIST) continue;
        fault(candidate, platform::error_text(errno));
        break;
      }
      // The place owns the directory from here on, so when writing the input fails, leaving the
      // loop destroys the place and takes the directory away before the next candidate is tried.
      std::unique_ptr<WorldPlace> place(new WorldPlace(*parent, path, calls));
      if (const int error =
              write_file(place->standard_input_, std::string(kRecordStem) + "\n", calls);
          error != 0) {
        fault(candidate, platform::error_text(error));
        break;
      }
      return place;
    }
  }
  return nullptr;
}

// standard_input_ is built from the member path_, not from the moved parameter, so path_ must stay
// declared before it in the class.
WorldPlace::WorldPlace(std::string parent, std::string path, const WorldCalls& calls)
    : calls_(calls),
      parent_(std::move(parent)),
      path_(std::move(path)),
      standard_input_(path_ + "/IN") {}

WorldPlace::~WorldPlace() { remove(); }

// Clearing path_ makes a second call do nothing, so the destructor may follow an explicit remove.
// Links are removed without being followed, so the fumenout they lead to stays.
void WorldPlace::remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  path_.clear();
}

std::string WorldPlace::world(unsigned index) const { return path_ + "/" + world_name(index); }
// The output files lie beside the world's directory ("W1.OUT" next to "W1"), so clean_world does
// not touch them.
std::string WorldPlace::standard_output(unsigned index) const {
  return path_ + "/" + world_name(index) + ".OUT";
}
std::string WorldPlace::standard_error(unsigned index) const {
  return path_ + "/" + world_name(index) + ".ERR";
}

// The steps run in order, directory, settings, link, and the first that fails skips the rest and
// leaves its errno in `failure`.
std::optional<std::string> WorldPlace::make_world(unsigned index, const std::string& fumenout,
                                                  std::string& error) const {
  const std::string path = world(index);
  std::error_code ignored;
  // What an earlier attempt left (a full disk halfway) would make the
  // directory exist already; the world is made anew instead.
  fs::remove_all(path, ignored);
  int failure = 0;
  if (calls_.make_directory(path.c_str(), 0700) != 0)
    failure = errno;
  else if (const int written = write_file(path + "/" + kSettingsName, kSettings, calls_);
           written != 0)
    failure = written;
  else if (calls_.symlink(fumenout.c_str(), (path + "/" + kToolName).c_str()) != 0)
    failure = errno;
  if (failure != 0) {
    error = path + ": " + platform::error_text(failure);
    fs::remove_all(path, ignored);
    return std::nullopt;
  }
  // sashirok could not name a world without such a form, so it is removed just as a half-made one
  // is.
  if (!directory_form(path)) {
    error = path + ": " + platform::text("no 8.3 form");
    fs::remove_all(path, ignored);
    return std::nullopt;
  }
  return path;
}

// Names are compared exactly, so an entry that differs from the two kept ones only in case is
// removed. If the world cannot be opened, the loop does not run.
void WorldPlace::clean_world(unsigned index) const {
  std::error_code error;
  for (fs::directory_iterator it(world(index), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name == kSettingsName || name == kToolName) continue;
    // A separate error code, so that one entry that cannot be removed does not end the loop for
    // the others.
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

}  // namespace sashirok::batch
