#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "program_world_test_support.h"

// What the separate programs make of a record, for holding the conversion in
// one process to them: the differential test and its fuzz target.
namespace sashirok::test {

struct ProgramResult {
  std::optional<std::string> ki2;
  std::string report;
  std::string said;  // UTF-8, the world's own path as "./"
};

// The record converted by sashirok, command and fumenout (at the paths the
// build gives them) in a world of their own on the host, laid out as the
// conversion in one process lays out its world in memory.
inline ProgramResult through_programs(std::string_view record, engine::RecordFormat format) {
  ProgramWorld world;
  world.write_file("sashirok.env", engine::world_settings());
  world.write_file(std::string(engine::kRecordStem) + std::string(engine::extension_of(format)),
                   record);
  std::filesystem::create_symlink(FUMENOUT_PROGRAM, world.root() / "fumenout");
  const Outcome outcome =
      world.run(SASHIROK_PROGRAM, {}, std::string(engine::kRecordStem) + "\n",
                {"COMSPEC=" SASHIROK_COMMAND_PROGRAM, "PATH=/usr/bin:/bin", "LANG=C.UTF-8"});
  ProgramResult result{world.read_file(std::string(engine::kWorldKi2)), outcome.standard_output,
                       outcome.standard_error};
  const std::string root = world.root().string() + "/";
  for (std::size_t at; (at = result.said.find(root)) != std::string::npos;)
    result.said.replace(at, root.size(), "./");
  return result;
}

}  // namespace sashirok::test
