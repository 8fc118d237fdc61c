#pragma once
#include <functional>
#include <string>
#include <string_view>

// The terminal's key sequences and typed text, turned into the codes of the
// run's key table. Bytes go in, keys come out; time is the caller's: the
// decoder holds no descriptor and reads no clock, so it can be fed any split
// of its input.
namespace sashirok::vt {

// How long a lone ESC waits for the rest of a sequence before it is the
// ESC key.
inline constexpr int kEscapeTimeout_ms = 100;

// The codes of the run's key table for the keys that have no character of
// their own, which both the sequences here and a host's key events (Windows'
// virtual keys) give.
namespace key_code {
inline constexpr std::string_view cursor_up = "\xFF\x1E";
inline constexpr std::string_view cursor_down = "\xFF\x1F";
inline constexpr std::string_view cursor_right = "\xFF\x1C";
inline constexpr std::string_view cursor_left = "\xFF\x1D";
inline constexpr std::string_view home = "\xFF\x0B";
inline constexpr std::string_view end = "\x0E";  // CTRL+N: to the end of the entry
inline constexpr std::string_view insert = "\xFF\x12";
inline constexpr std::string_view del = "\xFF\x7F";
inline constexpr std::string_view roll_up = "\xFF\x18";    // Page Up
inline constexpr std::string_view roll_down = "\xFF\x19";  // Page Down
inline constexpr std::string_view help = "\xFF\x01";
inline constexpr std::string_view escape = "\x1B";
inline constexpr std::string_view break_key = "\x03";  // CTRL+C
inline constexpr std::string_view function[10] = {"\x80\x20", "\x80\x21", "\x80\x22", "\x80\x23",
                                                  "\x80\x24", "\x80\x25", "\x80\x26", "\x80\x27",
                                                  "\x80\x28", "\x80\x29"};
inline constexpr std::string_view shifted_function[10] = {
    "\x80\x2A", "\x80\x2B", "\x80\x2C", "\x80\x2D", "\x80\x2E",
    "\x80\x2F", "\x80\x30", "\x80\x31", "\x80\x32", "\x80\x33"};
}  // namespace key_code

// One key: its code as the key table gives it (one byte, or two such as
// FF 1E for cursor up), or the bell for a typed character that has no
// Shift-JIS form.
struct Key {
  enum class Kind { code, bell };
  Kind kind = Kind::code;
  std::string code;
};

class KeyDecoder {
 public:
  // What the terminal's text bytes are: UTF-8, turned into Shift-JIS, or
  // bytes passed as they are (a Shift-JIS terminal or one with neither).
  enum class Text { utf8, bytes };
  using Sink = std::function<void(const Key&)>;

  explicit KeyDecoder(Sink sink, Text text = Text::utf8);

  // Takes one byte read from the terminal; gives out every key it completes.
  void add(char byte);
  void add(std::string_view bytes);
  // Nothing more came within kEscapeTimeout_ms: a lone ESC is the ESC key,
  // a sequence or character cut short is dropped (the bell for a character).
  void timeout();
  // Whether bytes are held for the rest of a sequence or character; the
  // reader then calls timeout() when nothing more comes in time.
  bool pending() const { return state_ != State::ground; }
  // Drops whatever is held.
  void reset();

 private:
  enum class State { ground, escape, csi, csi_bracket, ss3, utf8 };

  void add_in_sequence(char byte);
  void finish_sequence();
  void add_utf8(char byte);
  void emit(std::string code);
  void bell();

  Sink sink_;
  Text text_;
  State state_ = State::ground;
  std::string pending_;         // the bytes of the sequence or character so far
  bool overlong_ = false;       // the sequence outgrew pending_: swallow it
  int utf8_left_ = 0;           // continuation bytes still to come
};

}  // namespace sashirok::vt
