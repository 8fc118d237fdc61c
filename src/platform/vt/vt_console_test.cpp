#include "platform/vt/vt_console.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace sashirok::vt {
namespace {

using platform::CursorForm;

// A host that writes every change at once, and takes typed bytes as given.
class ImmediateConsole final : public VtConsole {
 public:
  ImmediateConsole() : VtConsole(80, 25, true, KeyDecoder::Text::utf8) {}

  void type(std::string_view bytes) { decoder_.add(bytes); }
  unsigned char read_key() override { return next_key().value_or(0); }
  void flush_keys() override { forget_keys(); }
  void take_over() override { show(); }
  void hand_to_system() override { lend_screen(); }
  void take_back() override {
    restore_run_cursor();
    set_up_screen();
  }
  void hand_back() override { hand_back_screen(); }

  std::string written;

 private:
  void show() override {
    writer_.mirror(screen_, screen_.take_damage());
    present();
  }
  void write_out(std::string bytes) override { written += bytes; }
};

TEST(VtConsoleTest, AHostThatWritesAtOnceShowsEachChangeBeforeTheBell) {
  ImmediateConsole console;
  console.take_over();
  console.written.clear();
  console.put_byte('a');
  EXPECT_NE(console.written.find('a'), std::string::npos);
  console.bell();
  ASSERT_FALSE(console.written.empty());
  EXPECT_EQ(console.written.back(), '\a');
}

TEST(VtConsoleTest, KeysComeDecodedAndABellKeyRings) {
  ImmediateConsole console;
  console.take_over();
  console.written.clear();
  console.type("x\x1b[A");
  EXPECT_EQ(console.read_key(), 'x');
  EXPECT_EQ(console.read_key(), 0xFF);
  EXPECT_EQ(console.read_key(), 0x1E);
  EXPECT_EQ(console.written, "");
  console.type("\x80");  // not UTF-8
  EXPECT_EQ(console.written, "\a");
  EXPECT_EQ(console.read_key(), 0);
  console.type("y\x1b");
  console.flush_keys();
  console.type("z");
  EXPECT_EQ(console.read_key(), 'z');
}

TEST(VtConsoleTest, ACommandGetsTheTerminalsCursorAndTheRunGetsItsOwnBack) {
  ImmediateConsole console;
  console.take_over();
  console.set_cursor_form(CursorForm::lower_half);
  console.show_cursor(false);
  console.hand_to_system();
  EXPECT_TRUE(console.screen().cursor_shown());
  console.take_back();
  EXPECT_EQ(console.screen().cursor_form(), CursorForm::lower_half);
  EXPECT_FALSE(console.screen().cursor_shown());
  console.set_key_labels(true);
  console.hand_back();
  EXPECT_FALSE(console.key_labels());
}

}  // namespace
}  // namespace sashirok::vt
