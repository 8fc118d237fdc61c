#include "platform/memory/memory_console.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sashirok::memory {
namespace {

using platform::CursorForm;
using platform::Position;

TEST(MemoryConsole, TellsKeysTypedAheadFromKeysPressedLater) {
  MemoryConsole console;
  console.type("ab");
  console.type_after_wait("c");
  console.type_after_wait("\xFF\x1D");
  EXPECT_EQ(console.read_key(), 'a');
  console.flush_keys();  // throws away "b"; the later keys have not arrived
  EXPECT_EQ(console.read_key(), 'c');
  EXPECT_EQ(console.bursts_to_come(), 1u);
  EXPECT_EQ(console.read_key(), 0xFF);  // the next burst arrives whole
  console.flush_keys();
  EXPECT_EQ(console.keys_waiting(), 0u);
  EXPECT_THROW(console.read_key(), std::logic_error);
  EXPECT_EQ(console.log(), (std::vector<std::string>{"flush_keys", "flush_keys"}));
}

TEST(MemoryConsole, SoundsTheBellForABelOnly) {
  MemoryConsole console;
  platform::put_bytes(console, "a\x07");
  platform::put_bytes(console, "\x82\x07");  // BEL as the trail of a double-byte character
  console.bell();
  EXPECT_EQ(console.bells(), 2);
  EXPECT_EQ(console.screen().line_bytes(1), "a\x82\x07");
}

TEST(MemoryConsole, HandsTheConsoleOverAndBack) {
  MemoryConsole console;
  console.set_cursor_form(CursorForm::lower_half);  // as the system had it
  console.take_over();
  console.set_cursor_form(CursorForm::block);
  console.show_cursor(false);
  console.set_key_labels(true);

  // A command that writes, and one that leaves the cursor elsewhere.
  console.hand_to_system();
  EXPECT_TRUE(console.screen().cursor_shown());
  platform::put_bytes(console, "out\r\n");
  console.take_back();
  EXPECT_EQ(console.cursor(), (Position{2, 1}));
  EXPECT_FALSE(console.screen().cursor_shown());
  console.hand_to_system();
  console.leave_cursor_at({25, 7});
  console.take_back();
  EXPECT_EQ(console.cursor(), (Position{25, 7}));
  console.locate({3, 4});
  console.hand_to_system();
  console.take_back();
  EXPECT_EQ(console.cursor(), (Position{3, 4}));  // applied once only

  console.hand_back();
  EXPECT_FALSE(console.key_labels());
  EXPECT_EQ(console.screen().line_bytes(25), "");
  EXPECT_EQ(console.screen().cursor_form(), CursorForm::lower_half);
  EXPECT_TRUE(console.screen().cursor_shown());
  EXPECT_EQ(console.cursor(), (Position{3, 4}));
  EXPECT_EQ(console.log(),
            (std::vector<std::string>{"take_over", "hand_to_system", "take_back", "hand_to_system",
                                      "take_back", "hand_to_system", "take_back", "hand_back"}));
}

}  // namespace
}  // namespace sashirok::memory
