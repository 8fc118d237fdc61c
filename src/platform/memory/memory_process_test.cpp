#include "platform/memory/memory_process.h"

#include <gtest/gtest.h>

namespace sashirok::memory {
namespace {

using platform::MemoryStatus;
using platform::StandardStream;

TEST(MemoryProcess, StandardOutputGoesToTheScreenOnlyWhenItIsTheConsole) {
  MemoryConsole console;
  MemoryProcess process(console);
  process.write_standard_output('a');
  process.set_console(StandardStream::output, false);
  process.write_standard_output('b');
  EXPECT_EQ(console.screen().line_bytes(1), "a");
  EXPECT_EQ(process.standard_output(), "b");
}

TEST(MemoryProcess, MemoryFaultsComeAtTheNthCallOfTheirKind) {
  MemoryConsole console;
  MemoryProcess process(console);
  process.fail_memory(MemoryProcess::MemoryCall::take_back, MemoryStatus::block_invalid, 2);
  EXPECT_EQ(process.give_up_memory(), MemoryStatus::ok);
  EXPECT_EQ(process.take_back_memory(), MemoryStatus::ok);
  EXPECT_EQ(process.take_back_memory(), MemoryStatus::block_invalid);
  EXPECT_EQ(process.take_back_memory(), MemoryStatus::ok);
}

TEST(MemoryProcess, StandardInputEnds) {
  MemoryConsole console;
  MemoryProcess process(console);
  process.set_standard_input("x");
  unsigned char byte = 0;
  EXPECT_TRUE(process.read_standard_input(byte));
  EXPECT_EQ(byte, 'x');
  EXPECT_FALSE(process.read_standard_input(byte));
}

}  // namespace
}  // namespace sashirok::memory
