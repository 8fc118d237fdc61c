// Name resolution over arbitrary bytes: a resolved name is well formed,
// made of components in their own DOS form, and resolves to itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "encoding/shift_jis.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_names.h"
#include "platform/memory/memory_files.h"

namespace sashirok::fuzz {
namespace {

using platform::NameStatus;

// C: is current, in a directory whose double-byte character 表 (95 5C) ends
// in the backslash byte; D: has a current directory that cannot be read, and
// no other drive exists.
struct World {
  World() {
    files.set_current_directory('C', "WORK\\\x95\x5C\x8E\x9A");  // WORK\表字
    files.add_drive('D');
    files.make_current_directory_unreadable('D');
  }
  memory::MemoryFileServices files;
};

bool is_forbidden(unsigned char byte) {
  return byte < 0x20 || std::strchr("*?\"+,:;<=>[]|/", byte) != nullptr;
}

// Where the dot of `component` stands, not counting the second byte of a
// double-byte character; its size when it has none.
std::size_t dot_in(std::string_view component) {
  for (std::size_t at = 0; at < component.size(); ++at) {
    if (component[at] == '.') return at;
    if (shift_jis::is_lead_byte(static_cast<unsigned char>(component[at]))) ++at;
  }
  return component.size();
}

void check_resolved(std::string_view resolved, memory::MemoryFileServices& files) {
  require(resolved.size() <= platform::kMaxResolvedName, "at most 129 bytes");
  require(resolved.size() >= 3 && resolved[0] >= 'A' && resolved[0] <= 'Z' && resolved[1] == ':' &&
              resolved[2] == '\\',
          "a drive letter, a colon and a backslash first");
  const std::string_view path = resolved.substr(3);
  for (std::size_t at = 0; at < path.size();) {
    const auto byte = static_cast<unsigned char>(path[at]);
    if (shift_jis::is_lead_byte(byte) && at + 1 < path.size()) {
      at += 2;
      continue;
    }
    require(!is_forbidden(byte), "no forbidden byte outside double-byte characters");
    at += 1;
  }
  if (!path.empty()) {
    for (std::string_view component : platform::split_components(path)) {
      const auto form = platform::dos_component(component);
      require(form.has_value() && *form == component, "every component is its own DOS form");
      const std::size_t dot = dot_in(component);
      require(dot == component.size() ? dot <= 8 : dot <= 8 && component.size() - dot - 1 <= 3,
              "every component is 8.3");
    }
  }
  std::string again;
  require(platform::resolve_name(resolved, files, again) == NameStatus::ok,
          "a resolved name resolves");
  require(again == resolved, "a resolved name resolves to itself");
}

}  // namespace
}  // namespace sashirok::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sashirok;
  static fuzz::World world;
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  std::string resolved;
  switch (platform::resolve_name(name, world.files, resolved)) {
    case platform::NameStatus::ok:
      fuzz::check_resolved(resolved, world.files);
      break;
    case platform::NameStatus::no_current_directory: {
      // Only a relative name on a drive other than C: needs a directory that
      // cannot be read.
      const bool other_drive = size >= 2 && name[1] == ':' && name[0] != 'C' && name[0] != 'c';
      const bool relative = size == 2 || (name[2] != '\\' && name[2] != '/');
      fuzz::require(other_drive && relative, "no current directory only on other drives");
      break;
    }
    case platform::NameStatus::too_many_open_files:
      fuzz::require(false, "the in-memory drives never run out of handles for a directory");
      break;
    case platform::NameStatus::bad_name:
      break;
  }
  return 0;
}
