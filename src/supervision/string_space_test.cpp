// The host's memory running out while a byte string grows: run failure 14 in
// the step that needed more, reported like any other. The test program's
// operator new is replaced here so that a test can make large allocations
// fail.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "conversion/console_entry.h"
#include "conversion/item_reader.h"
#include "conversion/memory_run_test_support.h"
#include "conversion/settings.h"
#include "run/byte_string.h"
#include "run/messages.h"
#include "supervision/supervisor.h"

namespace {

// 0: no allocation fails; else every allocation of at least that many bytes.
std::atomic<std::size_t> failing_from{0};
// 0: none; else the next allocation of exactly that many bytes fails.
std::atomic<std::size_t> failing_once_at{0};

void* allocate(std::size_t size) {
  const std::size_t limit = failing_from.load(std::memory_order_relaxed);
  if (limit != 0 && size >= limit) throw std::bad_alloc();
  std::size_t once = size;
  if (size != 0 && failing_once_at.compare_exchange_strong(once, 0)) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace sashirok {
namespace {

using test::MemoryRun;
using test::raises_run_failure;
using test::read_one_item;

// While alive, allocations of `limit` bytes or more fail; the default is more
// than the machine in memory's own bookkeeping asks for in these tests.
class HostMemoryRunsOut {
 public:
  explicit HostMemoryRunsOut(std::size_t limit = 1000) { failing_from = limit; }
  ~HostMemoryRunsOut() { failing_from = 0; }
  HostMemoryRunsOut(const HostMemoryRunsOut&) = delete;
  HostMemoryRunsOut& operator=(const HostMemoryRunsOut&) = delete;
};

const std::string kLong(3000, 'x');

TEST(StringSpace, StringOperationsOutOfHostMemoryFailWith14) {
  StringStorage storage;
  HostMemoryRunsOut out;
  EXPECT_TRUE(raises_run_failure([&] { substring(storage, kLong, 1, 2000, Step::compose_names); },
                                 ErrorNumber::out_of_string_space, Step::compose_names));
  EXPECT_TRUE(raises_run_failure([&] { concatenate(storage, kLong, kLong, Step::write_move_line); },
                                 ErrorNumber::out_of_string_space, Step::write_move_line));
  // Small strings still fit.
  EXPECT_EQ(concatenate(storage, "ab", "cd", Step::write_move_line), "abcd");
}

TEST(StringSpace, ALineOrAnItemOutOfHostMemoryFailsWith14) {
  MemoryRun sim;
  sim.files.put_file("C:\\L.TXT", kLong + "\r\n" + kLong + "\r\n");
  sim.run.channels.open_channel("L.TXT", 1, Direction::input, Step::open_settings);
  HostMemoryRunsOut out;
  EXPECT_TRUE(raises_run_failure([&] { read_line(sim.run, 1, Step::read_settings_line); },
                                 ErrorNumber::out_of_string_space, Step::read_settings_line));
  EXPECT_TRUE(raises_run_failure([&] { read_one_item(sim.run); },
                                 ErrorNumber::out_of_string_space, Step::read_listing_item));
}

TEST(StringSpace, TheSupervisorReportsItLikeAnyRunFailure) {
  memory::MemoryPlatform world;
  world.process.set_console(platform::StandardStream::output, false);
  world.files.put_file("C:\\L.TXT", kLong + "\r\n");
  supervise(world.platform(), [](sashirok::Run& run) {
    run.channels.open_channel("L.TXT", 1, Direction::input, Step::open_listing);
    HostMemoryRunsOut out;
    read_one_item(run);
  });
  EXPECT_EQ(world.process.standard_output(),
            "\r\n" + std::string(message_of(ErrorNumber::out_of_string_space)) +
                "\r\nmodule=SASHIROK at address " + code_location(Step::read_listing_item) +
                "\r\n");
  EXPECT_EQ(world.files.open_handles(), 0);
}

// While the typed line is taken apart the entry catches it and asks again.
TEST(StringSpace, TheRecordNameEntryRefusesTheLineAndAsksAgain) {
  MemoryRun sim;
  memory::MemoryConsole& console = sim.world.console;
  // The line's copy takes 202 bytes, the item 201: only the item fails.
  console.type_after_wait(" " + std::string(200, 'x') + "\r");
  console.type_after_wait("g123\r");
  failing_once_at = 201;
  EXPECT_EQ(ask_for_record_name(sim.run), "g123");
  failing_once_at = 0;
  // The typed line takes lines 1 to 3 of the screen; one empty line, then
  // the message.
  EXPECT_EQ(console.screen().line_bytes(4), "");
  EXPECT_EQ(console.screen().line_bytes(5), message_of(ErrorNumber::out_of_string_space));
}

// While the entry grows it ends the run: the line is not being taken apart.
TEST(StringSpace, AnEntryThatCannotGrowEndsTheRun) {
  memory::MemoryPlatform world;
  world.process.set_console(platform::StandardStream::output, false);
  world.console.type_after_wait(std::string(250, 'x') + "\r");
  supervise(world.platform(), [](sashirok::Run& run) {
    HostMemoryRunsOut out(200);
    ask_for_record_name(run);
  });
  EXPECT_EQ(world.process.standard_output(),
            "\r\n" + std::string(message_of(ErrorNumber::out_of_string_space)) +
                "\r\nmodule=SASHIROK at address " + code_location(Step::read_record_name) + "\r\n");
}

}  // namespace
}  // namespace sashirok
