// The sequences decoded, by the key of the key table they give. "m" is an
// xterm modifier parameter (2 shift, 3 alt, 5 ctrl, ...), accepted on every
// key; it matters only for F1-F10, where any modifier with shift gives the
// shifted key. rxvt's finals $ (shift), ^ (ctrl) and @ (ctrl+shift) may stand
// in place of ~.
//
//   cursor up      FF 1E   ESC [ A   ESC O A   ESC [ 1 ; m A   ESC [ a   ESC O a
//   cursor down    FF 1F   ESC [ B   ESC O B   ESC [ 1 ; m B   ESC [ b   ESC O b
//   cursor right   FF 1C   ESC [ C   ESC O C   ESC [ 1 ; m C   ESC [ c   ESC O c
//   cursor left    FF 1D   ESC [ D   ESC O D   ESC [ 1 ; m D   ESC [ d   ESC O d
//   HOME/CLR       FF 0B   ESC [ H   ESC O H   ESC [ 1 ; m H   ESC [ 1 ~   ESC [ 7 ~
//   End (CTRL+N)   0E      ESC [ F   ESC O F   ESC [ 1 ; m F   ESC [ 4 ~   ESC [ 8 ~
//   INS            FF 12   ESC [ 2 ~
//   DEL            FF 7F   ESC [ 3 ~
//   ROLL UP        FF 18   ESC [ 5 ~   (Page Up)
//   ROLL DOWN      FF 19   ESC [ 6 ~   (Page Down)
//   HELP           FF 01   ESC [ 28 ~  (VT220 Help; rxvt and the Linux console
//                                       send it for SHIFT+F5, which also
//                                       only sounds the bell)
//   F1-F4          80 20-23  ESC O P-S   ESC [ P-S (with 1 ; m)   ESC [ 11-14 ~
//                            ESC [ [ A-D (Linux console)
//   F5             80 24   ESC [ 15 ~   ESC [ [ E (Linux console)
//   F6-F10         80 25-29  ESC [ 17 ~  18 ~  19 ~  20 ~  21 ~
//   SHIFT+F1-F10   80 2A-33  the F1-F10 forms with a shift modifier
//                            (ESC [ 1 ; 2 P, ESC O 2 P, ESC [ 15 ; 2 ~, ...)
//                            and the F11-F20 codes of rxvt and the Linux
//                            console: ESC [ 23 ~ 24 ~ 25 ~ 26 ~ (28 ~: HELP)
//                            29 ~ 31 ~ 32 ~ 33 ~ 34 ~
//   keypad (application mode)  ESC O M  0D;  ESC O j k l m n o  * + , - . /;
//                            ESC O p-y  0-9;  ESC O X  =
//   nothing        ESC [ 200 ~ and ESC [ 201 ~ (bracketed paste: the text
//                  between them is typed as usual)
//
// Any other complete sequence (ESC [ parameters final, ESC O parameters
// final) is swallowed whole. ESC followed by a byte that starts no sequence is
// the ESC key and then that byte; a sequence broken by a byte that cannot
// continue it is dropped and the byte is taken anew. After kEscapeTimeout_ms a
// lone ESC is the ESC key and a sequence cut short is dropped.
//
// Single bytes: 7F (the Backspace key) is BS 08; every other byte below 80 is
// its own key (CTRL+A is 01, RETURN is 0D). Typed UTF-8 becomes its Shift-JIS
// bytes, one key per character; a character with no Shift-JIS form, or bytes
// that are not UTF-8, give the bell.
#include "platform/vt/key_decoder.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "encoding/utf8.h"
#include "platform/host_text.h"

namespace sashirok::vt {

namespace {

// The codes of the key table.
constexpr std::string_view kCursorUp = key_code::cursor_up;
constexpr std::string_view kCursorDown = key_code::cursor_down;
constexpr std::string_view kCursorRight = key_code::cursor_right;
constexpr std::string_view kCursorLeft = key_code::cursor_left;
constexpr std::string_view kHome = key_code::home;
constexpr std::string_view kEnd = key_code::end;
constexpr std::string_view kInsert = key_code::insert;
constexpr std::string_view kDelete = key_code::del;
constexpr std::string_view kRollUp = key_code::roll_up;
constexpr std::string_view kRollDown = key_code::roll_down;
constexpr std::string_view kHelp = key_code::help;
constexpr const std::string_view (&kF)[10] = key_code::function;
constexpr const std::string_view (&kShiftF)[10] = key_code::shifted_function;
constexpr std::string_view kNothing = "";

constexpr std::size_t kMaxSequence = 16;

// A sequence in its plain form (no modifier, ~ as its final), the code it
// gives, and the code it gives with shift where that differs.
struct Sequence {
  std::string_view bytes;
  std::string_view code;
  std::string_view shifted = {};
};

constexpr Sequence kSequences[] = {
    // Cursor keys: xterm and its kin in normal and application mode; rxvt's
    // shifted (ESC [ a) and controlled (ESC O a) forms.
    {"\x1b[A", kCursorUp},
    {"\x1b[B", kCursorDown},
    {"\x1b[C", kCursorRight},
    {"\x1b[D", kCursorLeft},
    {"\x1bOA", kCursorUp},
    {"\x1bOB", kCursorDown},
    {"\x1bOC", kCursorRight},
    {"\x1bOD", kCursorLeft},
    {"\x1b[a", kCursorUp},
    {"\x1b[b", kCursorDown},
    {"\x1b[c", kCursorRight},
    {"\x1b[d", kCursorLeft},
    {"\x1bOa", kCursorUp},
    {"\x1bOb", kCursorDown},
    {"\x1bOc", kCursorRight},
    {"\x1bOd", kCursorLeft},
    // Home and End: xterm; VT220, the Linux console, tmux and screen (1 ~,
    // 4 ~); rxvt (7 ~, 8 ~).
    {"\x1b[H", kHome},
    {"\x1bOH", kHome},
    {"\x1b[1~", kHome},
    {"\x1b[7~", kHome},
    {"\x1b[F", kEnd},
    {"\x1bOF", kEnd},
    {"\x1b[4~", kEnd},
    {"\x1b[8~", kEnd},
    // The editing keys above the cursor keys.
    {"\x1b[2~", kInsert},
    {"\x1b[3~", kDelete},
    {"\x1b[5~", kRollUp},
    {"\x1b[6~", kRollDown},
    {"\x1b[28~", kHelp},
    // F1-F10: xterm (ESC O P, ESC [ 15 ~), rxvt (ESC [ 11 ~), the Linux
    // console (ESC [ [ A).
    {"\x1bOP", kF[0], kShiftF[0]},
    {"\x1bOQ", kF[1], kShiftF[1]},
    {"\x1bOR", kF[2], kShiftF[2]},
    {"\x1bOS", kF[3], kShiftF[3]},
    {"\x1b[P", kF[0], kShiftF[0]},
    {"\x1b[Q", kF[1], kShiftF[1]},
    {"\x1b[R", kF[2], kShiftF[2]},
    {"\x1b[S", kF[3], kShiftF[3]},
    {"\x1b[11~", kF[0], kShiftF[0]},
    {"\x1b[12~", kF[1], kShiftF[1]},
    {"\x1b[13~", kF[2], kShiftF[2]},
    {"\x1b[14~", kF[3], kShiftF[3]},
    {"\x1b[[A", kF[0]},
    {"\x1b[[B", kF[1]},
    {"\x1b[[C", kF[2]},
    {"\x1b[[D", kF[3]},
    {"\x1b[[E", kF[4]},
    {"\x1b[15~", kF[4], kShiftF[4]},
    {"\x1b[17~", kF[5], kShiftF[5]},
    {"\x1b[18~", kF[6], kShiftF[6]},
    {"\x1b[19~", kF[7], kShiftF[7]},
    {"\x1b[20~", kF[8], kShiftF[8]},
    {"\x1b[21~", kF[9], kShiftF[9]},
    // F11-F20, which rxvt and the Linux console send for SHIFT+F1-F10.
    {"\x1b[23~", kShiftF[0]},
    {"\x1b[24~", kShiftF[1]},
    {"\x1b[25~", kShiftF[2]},
    {"\x1b[26~", kShiftF[3]},
    {"\x1b[29~", kShiftF[5]},
    {"\x1b[31~", kShiftF[6]},
    {"\x1b[32~", kShiftF[7]},
    {"\x1b[33~", kShiftF[8]},
    {"\x1b[34~", kShiftF[9]},
    // The keypad in application mode, which a terminal may have been left in.
    {"\x1bOM", "\r"},
    {"\x1bOj", "*"},
    {"\x1bOk", "+"},
    {"\x1bOl", ","},
    {"\x1bOm", "-"},
    {"\x1bOn", "."},
    {"\x1bOo", "/"},
    {"\x1bOp", "0"},
    {"\x1bOq", "1"},
    {"\x1bOr", "2"},
    {"\x1bOs", "3"},
    {"\x1bOt", "4"},
    {"\x1bOu", "5"},
    {"\x1bOv", "6"},
    {"\x1bOw", "7"},
    {"\x1bOx", "8"},
    {"\x1bOy", "9"},
    {"\x1bOX", "="},
    // Bracketed paste: the markers are no keys.
    {"\x1b[200~", kNothing},
    {"\x1b[201~", kNothing},
};

// A parameter's value, clamped so that no run of digits can overflow.
int parameter_value(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = std::min(value * 10 + (c - '0'), 100000);
  return value;
}

bool shift_in(int modifier) { return modifier >= 2 && ((modifier - 1) & 1) != 0; }

// A complete sequence in its plain form and whether it carried shift; nothing
// for a form no key sends (intermediate bytes, private parameters, more than
// two parameters).
std::optional<std::pair<std::string, bool>> plain_form(std::string_view sequence) {
  if (sequence.substr(0, 3) == "\x1b[[") return std::pair(std::string(sequence), false);
  const std::string_view introducer = sequence.substr(0, 2);
  char final_byte = sequence.back();
  const std::string_view body = sequence.substr(2, sequence.size() - 3);
  std::string_view parameters[2];
  int count = 0;
  for (std::string_view rest = body; !body.empty();) {
    if (count == 2) return std::nullopt;
    const std::size_t semicolon = rest.find(';');
    parameters[count++] = rest.substr(0, semicolon);
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  for (int i = 0; i < count; ++i)
    if (!std::all_of(parameters[i].begin(), parameters[i].end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;

  bool shift = false;
  if (introducer == "\x1b[" && (final_byte == '$' || final_byte == '^' || final_byte == '@')) {
    if (count != 1) return std::nullopt;
    shift = final_byte != '^';
    final_byte = '~';
  } else if (count == 2) {
    shift = shift_in(parameter_value(parameters[1]));
  }

  if (final_byte == '~') {
    if (introducer != "\x1b[" || count == 0 || parameters[0].empty()) return std::nullopt;
    return std::pair("\x1b[" + std::to_string(parameter_value(parameters[0])) + "~", shift);
  }
  // A letter: no parameters, or 1 ; m. Old xterms put the modifier alone
  // after ESC O (ESC O 2 P).
  if (count == 1) {
    if (introducer != "\x1bO") return std::nullopt;
    shift = shift_in(parameter_value(parameters[0]));
  } else if (count == 2 && !parameters[0].empty() && parameter_value(parameters[0]) != 1) {
    return std::nullopt;
  }
  return std::pair(std::string(introducer) + final_byte, shift);
}

// The code a complete sequence gives; nothing when no key is known by it.
std::optional<std::string_view> code_of(std::string_view sequence) {
  const auto plain = plain_form(sequence);
  if (!plain) return std::nullopt;
  for (const Sequence& known : kSequences)
    if (known.bytes == plain->first)
      return plain->second && !known.shifted.empty() ? known.shifted : known.code;
  return std::nullopt;
}

}  // namespace

KeyDecoder::KeyDecoder(Sink sink, Text text) : sink_(std::move(sink)), text_(text) {}

void KeyDecoder::add(std::string_view bytes) {
  for (char byte : bytes) add(byte);
}

void KeyDecoder::add(char byte) {
  if (state_ == State::utf8) return add_utf8(byte);
  if (state_ != State::ground) return add_in_sequence(byte);

  const auto value = static_cast<unsigned char>(byte);
  if (value == 0x1B) {
    state_ = State::escape;
    pending_.assign(1, byte);
    return;
  }
  if (value >= 0x80 && text_ == Text::utf8) {
    if (const std::size_t length = utf8::sequence_length(value); length != 0) {
      state_ = State::utf8;
      pending_.assign(1, byte);
      utf8_left_ = static_cast<int>(length) - 1;
    } else {
      bell();
    }
    return;
  }
  emit(value == 0x7F ? std::string("\x08") : std::string(1, byte));
}

void KeyDecoder::add_in_sequence(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  const auto append = [&] {
    if (pending_.size() < kMaxSequence) pending_ += byte;
    else overlong_ = true;
  };
  switch (state_) {
    case State::escape:
      if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::csi : State::ss3;
        append();
        return;
      }
      // Not a sequence: the ESC key, then the byte as typed.
      reset();
      emit("\x1b");
      return add(byte);
    case State::csi_bracket:
      if (value >= 0x40 && value <= 0x7E) {
        append();
        return finish_sequence();
      }
      break;
    case State::csi:
      if (byte == '[' && pending_.size() == 2) {
        state_ = State::csi_bracket;
        append();
        return;
      }
      if (byte == '$') {  // rxvt's shifted keys end so
        append();
        return finish_sequence();
      }
      [[fallthrough]];
    case State::ss3:
      if (value >= 0x20 && value <= 0x3F) return append();
      if (value >= 0x40 && value <= 0x7E) {
        append();
        return finish_sequence();
      }
      break;
    case State::ground:
    case State::utf8:
      break;
  }
  // A byte that cannot go on with the sequence: the sequence is dropped and
  // the byte taken on its own.
  reset();
  add(byte);
}

void KeyDecoder::finish_sequence() {
  const std::optional<std::string_view> code =
      overlong_ ? std::nullopt : code_of(pending_);
  reset();
  if (code && !code->empty()) emit(std::string(*code));
}

void KeyDecoder::add_utf8(char byte) {
  if (!utf8::is_continuation(static_cast<unsigned char>(byte))) {
    reset();
    bell();
    return add(byte);
  }
  pending_ += byte;
  if (--utf8_left_ > 0) return;
  const std::optional<std::string> sjis = platform::utf8_to_sjis(pending_);
  reset();
  if (sjis && !sjis->empty()) emit(*sjis);
  else bell();
}

void KeyDecoder::timeout() {
  const State state = state_;
  reset();
  if (state == State::escape) emit("\x1b");
  else if (state == State::utf8) bell();
}

void KeyDecoder::reset() {
  state_ = State::ground;
  pending_.clear();
  overlong_ = false;
  utf8_left_ = 0;
}

void KeyDecoder::emit(std::string code) { sink_(Key{Key::Kind::code, std::move(code)}); }

void KeyDecoder::bell() { sink_(Key{Key::Kind::bell, {}}); }

}  // namespace sashirok::vt
