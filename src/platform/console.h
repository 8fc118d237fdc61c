#pragma once
#include <cstdint>
#include <string_view>

namespace sashirok::platform {

// A place on the screen, counted from 1. Line lines() is the function-key
// line; the lines above it form the text area.
struct Position {
  int line = 1;
  int column = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

enum class CursorForm : std::uint8_t { block, lower_half };

// The old system's console at the level of its services: a text screen with
// a function-key line at the bottom, a cursor, direct output of bytes, and a
// keyboard read one byte at a time. Nothing here fails; read_key() alone may
// throw, platform::Terminated (terminated.h).
class Console {
 public:
  virtual ~Console() = default;

  // The whole screen, the function-key line included. A host's screen may
  // change size between calls: TextScreen::resize says what it keeps.
  virtual int columns() const = 0;
  virtual int lines() const = 0;
  virtual Position cursor() const = 0;
  // Moves the cursor; a position off the screen goes to the nearest place on
  // it (the function-key line included).
  virtual void locate(Position position) = 0;

  // Direct output of one byte at the cursor, as the old console did it:
  // - a Shift-JIS lead byte waits for the next byte put, and the pair is one
  //   double-byte character of two cells; one that would not fit into the
  //   last column leaves that column blank and starts the next line;
  // - CR goes to column 1, LF one line down, BEL sounds the bell;
  // - every other byte, control bytes included, takes one cell (a terminal
  //   draws bytes with no character as marks: see single_byte_mark);
  // - after the last column the cursor goes to the start of the next line at
  //   once; going down from the last text line scrolls the text area.
  // Output with the cursor on the function-key line (where a command may
  // leave it) first scrolls and goes to the start of the last text line.
  virtual void put_byte(unsigned char byte) = 0;

  // Every cell of the text area blank with the normal attribute, the
  // function-key line drawn anew, the cursor at 1,1.
  virtual void clear_text_area() = 0;
  // Up by one line; the function-key line stays. The cursor does not move.
  virtual void scroll_text_area() = 0;
  // The function-key line shows the labels of the run's function keys
  // (F1 to F10) or stays blank. Off from the start of the run.
  virtual void set_key_labels(bool shown) = 0;
  virtual bool key_labels() const = 0;
  virtual void set_cursor_form(CursorForm form) = 0;
  virtual void show_cursor(bool shown) = 0;
  virtual void bell() = 0;

  // One byte of a key's code, waiting for a key. Special and function keys
  // send two bytes (FF xx, 80 xx); no break checking. Throws
  // platform::Terminated once an end signal has come.
  virtual unsigned char read_key() = 0;
  // Throws away every key typed ahead; reads nothing.
  virtual void flush_keys() = 0;
  // Shows every change made so far. A host may gather changes; it shows them
  // by itself before read_key() waits and around a command, and is asked to
  // here before the run waits for anything else.
  virtual void present() {}

  // Start-up: the system's function-key line off, the run's function-key
  // programming in place, the STOP key captured.
  virtual void take_over() = 0;
  // Around a command: the console belongs to the system while it runs, with
  // the cursor shown where it stands. take_back() puts the run's settings
  // back (its cursor form and visibility among them) and leaves the cursor
  // where the command left it, possibly on the function-key line.
  virtual void hand_to_system() = 0;
  virtual void take_back() = 0;
  // The end of the run: key labels off and the function-key line blank, then
  // the system's function-key line and programming back, the cursor form as
  // found at take_over(), the cursor shown at the run's cursor position.
  virtual void hand_back() = 0;
};

// Direct output of each byte in turn.
inline void put_bytes(Console& console, std::string_view bytes) {
  for (const char byte : bytes) console.put_byte(static_cast<unsigned char>(byte));
}

}  // namespace sashirok::platform
