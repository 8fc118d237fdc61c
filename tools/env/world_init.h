#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A ready world for sashirok, made anywhere: its settings file, the record
// and KI2 directories, and a way to the host tool whatever the install
// prefix.
namespace sashirok::settings_tool {

// The example records a new world is given (examples/records, built in, so
// that a world can be made where no documentation is installed).
struct ExampleRecord {
  std::string_view name;
  std::string_view bytes;
};
const std::vector<ExampleRecord>& example_records();

// What a world holds, beside its settings file: `bin`, a link to the
// directory of the host tool, named by the settings as bin/ (a short name
// with an 8.3 form, which sashirok reaches whatever the path behind the
// link); the records in records/; the KI2 records in ki2/.
inline constexpr char kWorldHelpers[] = "bin";
inline constexpr char kWorldRecords[] = "records";
inline constexpr char kWorldKi2[] = "ki2";

// The directory of the host tool fumenout for a program in
// `own_directory`: that directory itself (the build tree) or
// ../libexec/sashirok from it (the installed tree), as an absolute path with
// no link in it. Nothing when neither holds it.
std::optional<std::string> host_tool_directory(const std::string& own_directory);

// Makes the world in `directory`, which must not exist or be an empty
// directory (its parents are made when missing), with `bin` leading to
// `helpers`. Nothing is made through a symbolic link or over anything that
// exists; when a step fails, what was made is taken away again. Empty when
// made, else why not (UTF-8, a phrase to follow the directory's name).
std::string make_world(const std::string& directory, const std::string& helpers);

// Why sashirok cannot run in `directory` (whose path, once made, needs an
// 8.3 form in every component), as a phrase to follow its name: empty when
// it can.
std::string why_no_world_there(const std::string& directory);

}  // namespace sashirok::settings_tool
