#include "world_init.h"

#include <gtest/gtest.h>

namespace sashirok::settings_tool {
namespace {

TEST(ExampleRecords, AreTheExampleWorldsOwn) {
  ASSERT_EQ(example_records().size(), 2u);
}

}  // namespace
}  // namespace sashirok::settings_tool
