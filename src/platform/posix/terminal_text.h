#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Where Shift-JIS bytes meet a terminal. Files and redirected output keep
// their Shift-JIS bytes; only text shown on or typed at a terminal is
// converted, to and from the locale's own codeset (nl_langinfo(CODESET)):
// UTF-8, EUC-JP or any other that iconv knows; Shift-JIS passes as it is. The
// C/POSIX locale is taken as UTF-8, as most terminal programs do today.
// Nothing is looked up or opened before a text that is not pure ASCII, or a
// terminal, needs it: ASCII is the same in every codeset taken here.
namespace sashirok::posix {

// Shift-JIS (CP932) to UTF-8. A byte with no character (a lone lead byte, an
// unassigned code) becomes U+FFFD.
std::string sjis_to_utf8(std::string_view sjis);
// UTF-8 to Shift-JIS; nothing when a character has no Shift-JIS form or the
// text is not valid UTF-8.
std::optional<std::string> utf8_to_sjis(std::string_view utf8);

// 0 when the two conversions above are ready, else the errno that kept the
// host's converter from loading (EMFILE or ENFILE: no descriptor to spare, and
// the next conversion tries again). Without it sjis_to_utf8 passes the bytes
// and utf8_to_sjis gives nothing, as for a text with no form.
int text_converter_error();

// What stands for a character that does not convert, and how many bytes of
// the text it takes (at least one).
struct Unconverted {
  std::string_view replacement;
  std::size_t length = 1;
};
// At a character that does not convert, given the text from there on: what
// stands in its place, or nothing to give the whole conversion up.
using OnUnconverted = std::optional<Unconverted> (*)(std::string_view rest);
inline std::optional<Unconverted> give_up(std::string_view) { return std::nullopt; }

// All of `text` from codeset `from` to `to` by iconv, `on_bad` deciding at
// each character that does not convert. Nothing when iconv has no such
// conversion or `on_bad` gave up.
std::optional<std::string> convert_codeset(const char* to, const char* from, std::string_view text,
                                           OnUnconverted on_bad);

// A terminal's character set.
struct TerminalCodeset {
  enum class Kind { utf8, shift_jis, other };
  Kind kind = Kind::utf8;
  std::string name;  // other: the codeset's name for iconv
};
// The codeset that nl_langinfo(CODESET) names `codeset` stands for. A codeset
// that iconv cannot convert from and to CP932 is taken as UTF-8; EUC-JP is
// converted as its Microsoft form where the host has it, so that the
// characters of CP932 (～ ∥ － ￢ and the NEC row 13) keep their codes.
TerminalCodeset codeset_named(std::string_view codeset);
// The codeset of the environment's locale (LC_ALL, LC_CTYPE, LANG) as it is
// now.
TerminalCodeset locale_codeset();
// locale_codeset() as the first call found it.
const TerminalCodeset& terminal_codeset();

// Shift-JIS in the terminal's codeset, and back: a character with no form
// there is shown as '?'; typed text with no Shift-JIS form gives nothing.
std::string to_terminal(std::string_view sjis);
std::optional<std::string> from_terminal(std::string_view text);

// A stream of text from one codeset to another, for bytes that come and go
// in pieces: a character cut at the end of a piece waits for the next one.
class CodesetStream {
 public:
  enum class From { shift_jis, other };
  // `from` tells how to step over a character that does not convert: a
  // Shift-JIS character is skipped whole and shown as `replacement`; in
  // another codeset a byte at a time.
  CodesetStream(const std::string& to, const std::string& from_name, From from,
                std::string replacement);
  ~CodesetStream();
  CodesetStream(const CodesetStream&) = delete;
  CodesetStream& operator=(const CodesetStream&) = delete;
  bool valid() const;

  // Every character of what has come so far that is whole.
  std::string convert(std::string_view bytes);
  // The end of the text: a character left cut is shown as the replacement.
  std::string finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sashirok::posix
