#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "conversion/item_reader.h"
#include "platform/memory/memory_platform.h"
#include "run/run.h"
#include "run/run_failure.h"

// What the conversion units' tests share: a run over the in-memory file
// services, and the check of a run failure's number and step.
namespace sashirok::test {

// A run on version 3.30 (extended errors known) over a machine in memory,
// drive C: current at its root.
struct MemoryRun {
  explicit MemoryRun(std::size_t string_capacity = StringStorage::kDefaultCapacity)
      : run(world.platform(), dos::Version{3, 30}, string_capacity) {}

  memory::MemoryPlatform world;
  memory::MemoryFileServices& files = world.files;
  Run run;
};

// Success when `action` raises run failure `error` in `step`.
template <typename Action>
::testing::AssertionResult raises_run_failure(Action&& action, ErrorNumber error, Step step) {
  try {
    action();
  } catch (const RunFailure& failure) {
    if (failure.error() == error && failure.step() == step) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "run failure " << static_cast<int>(failure.error()) << " in step "
           << static_cast<int>(failure.step()) << ", expected " << static_cast<int>(error)
           << " in step " << static_cast<int>(step);
  }
  return ::testing::AssertionFailure() << "no run failure, expected " << static_cast<int>(error);
}

// The next item of the listing on channel 1, as a string of its own.
inline std::string read_one_item(Run& run) {
  std::string buffer;
  return std::string(read_item(run, 1, Step::read_listing_item, buffer));
}

}  // namespace sashirok::test
