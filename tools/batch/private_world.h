#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "verdict.h"

// The private worlds in which the batch runs sashirok: one directory of its
// own under a temporary directory, holding the standard input every run
// gets and one world per conversion running at a time. A world is a working
// directory whose path sashirok can use (each component with an 8.3 form
// that leads back to it, resolved names within 129 bytes) and holds a
// settings file that names the world itself for all three directories and
// fumenout reached through a link, so the values stay short whatever the
// host's paths are.
namespace sashirok::batch {

// What sashirok writes in the world: the KI2 record, under its upper-case name.
inline constexpr char kWorldKi2[] = "BATCHREC.KI2";

// The bytes of every world's settings file.
std::string world_settings();

// The old-system form of the host directory `directory` (absolute, no
// symbolic links) as sashirok forms its working directory, "DIR\SUB"; nothing
// when a component has none or the form leads to another directory.
std::optional<std::string> directory_form(const std::string& directory);

// The host calls that make a world, replaceable so that a test can make one
// of them fail as a full disk would.
struct WorldCalls {
  int (*make_directory)(const char* path, mode_t mode) = ::mkdir;
  ssize_t (*write)(int fd, const void* bytes, std::size_t count) = ::write;
  int (*symlink)(const char* target, const char* link) = ::symlink;
};

class WorldPlace {
 public:
  // Made under the first of `candidates` that can hold `worlds` worlds;
  // nothing when none can, with `why` naming each candidate's fault.
  static std::unique_ptr<WorldPlace> make(const std::vector<std::string>& candidates,
                                          unsigned worlds, std::string& why,
                                          const WorldCalls& calls = {});
  // Removes the place with everything in it.
  ~WorldPlace();
  WorldPlace(const WorldPlace&) = delete;
  WorldPlace& operator=(const WorldPlace&) = delete;

  const std::string& path() const { return path_; }
  const std::string& parent() const { return parent_; }
  const std::string& standard_input() const { return standard_input_; }
  // World `index` (from 0), made with its settings file and its link to
  // `fumenout`; nothing, with `error`, when that fails. A world that failed
  // halfway is taken away, so that it can be made again later.
  std::optional<std::string> make_world(unsigned index, const std::string& fumenout,
                                        std::string& error) const;
  std::string world(unsigned index) const;
  std::string standard_output(unsigned index) const;
  std::string standard_error(unsigned index) const;
  // Leaves world `index` as make_world made it.
  void clean_world(unsigned index) const;
  void remove();

 private:
  WorldPlace(std::string parent, std::string path, const WorldCalls& calls);

  WorldCalls calls_;
  std::string parent_;
  std::string path_;
  std::string standard_input_;
};

// Where worlds may go, in the order tried: TMPDIR when set, then /tmp and
// /var/tmp.
std::vector<std::string> world_place_candidates();

}  // namespace sashirok::batch
