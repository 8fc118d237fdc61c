/*
 * Text is converted here between CP932, the terminal's codeset and UTF-8 by iconv. Pure ASCII and
 * a Shift-JIS terminal's bytes pass through untouched; for the rest, to_terminal and from_terminal
 * branch on the codeset found once for the process. The two UTF-8 directions go through
 * descriptors kept in function statics, which callers share, so only one conversion may run
 * through each at a time. Other codesets open a descriptor per call or per CodesetStream. A stream
 * carries a cut character from one convert to the next, and finish must come after the last piece.
 */
#include "platform/posix/terminal_text.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "encoding/shift_jis.h"

namespace sashirok::posix {

namespace {

// All of `in` through `cd`, as convert_codeset has it.
std::optional<std::string> convert_all(iconv_t cd, std::string_view in, OnUnconverted on_bad) {
  std::string out;
  // A kept descriptor may still hold state from an earlier text that was given up halfway, so each
  // text starts from the initial state.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  char buffer[256];
  while (left > 0) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t result = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    // E2BIG only means that the 256 bytes are full: they have been appended, src and left have
    // moved on, and the loop goes round again. Any other error, a character cut at the end of the
    // text included, goes to on_bad.
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      const std::optional<Unconverted> instead = on_bad({src, left});
      if (!instead) return std::nullopt;
      out += instead->replacement;
      // Kept between 1 and what is left: a length of 0 would loop for ever, and one past the end
      // would wrap left round. With one byte left and a length of 3, one byte is skipped.
      const std::size_t length = std::min(left, std::max<std::size_t>(1, instead->length));
      src += length;
      left -= length;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

// One conversion descriptor per direction, opened on first use and kept for
// the process: iconv_open is slow next to the conversions themselves.
class Converter {
 public:
  Converter(const char* to, const char* from) : to_(to), from_(from) { load(); }
  ~Converter() {
    if (loaded()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // Loading needs descriptors for a moment: one that failed for want of them
  // is tried again at the next use.
  bool valid() {
    if (!loaded() && (error_ == EMFILE || error_ == ENFILE)) load();
    return loaded();
  }
  int error() const { return loaded() ? 0 : error_; }

  // Converts all of `in`, as convert_codeset does.
  std::optional<std::string> convert(std::string_view in, OnUnconverted on_bad) {
    // Call only after valid() has returned true; the descriptor is not checked again here.
    return convert_all(cd_, in, on_bad);
  }

 private:
  bool loaded() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  void load() {
    cd_ = iconv_open(to_, from_);
    error_ = loaded() ? 0 : errno;
    if (loaded()) return;
    // The host's iconv reads its tables from files and may then say only that
    // it knows no such conversion: see whether a descriptor was to be had.
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Only a probe that fails for want of descriptors replaces the errno of iconv_open. An EINVAL
    // from there then becomes EMFILE or ENFILE, which is what makes valid() try again.
    if (probe >= 0)
      ::close(probe);
    else if (errno == EMFILE || errno == ENFILE)
      error_ = errno;
  }

  // The names are kept as pointers for a later load, so the strings must outlive the converter.
  const char* to_;
  const char* from_;
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  int error_ = 0;
};

Converter& sjis_to_utf8_converter() {
  static Converter converter("UTF-8", "CP932");
  return converter;
}

Converter& utf8_to_sjis_converter() {
  static Converter converter("CP932", "UTF-8");
  return converter;
}

bool is_ascii(std::string_view text) {
  // The cast matters where char is signed: 0x81 would be negative there and pass as ASCII.
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool can_convert(const char* to, const char* from) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

}  // namespace

std::string sjis_to_utf8(std::string_view sjis) {
  if (is_ascii(sjis)) return std::string(sjis);
  Converter& converter = sjis_to_utf8_converter();
  if (!converter.valid()) return std::string(sjis);
  // Dereferenced without a check because this handler always gives a replacement, and nothing else
  // makes convert_all return empty.
  return *converter.convert(sjis, [](std::string_view) {
    return std::optional<Unconverted>({"\xEF\xBF\xBD", 1});
  });
}

std::optional<std::string> utf8_to_sjis(std::string_view utf8) {
  if (is_ascii(utf8)) return std::string(utf8);
  Converter& converter = utf8_to_sjis_converter();
  // A converter that did not load gives the same empty result as a text with no form;
  // text_converter_error tells the two apart.
  if (!converter.valid()) return std::nullopt;
  return converter.convert(utf8, give_up);
}

std::optional<std::string> convert_codeset(const char* to, const char* from, std::string_view text,
                                           OnUnconverted on_bad) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::optional<std::string> converted = convert_all(cd, text, on_bad);
  iconv_close(cd);
  return converted;
}

TerminalCodeset codeset_named(std::string_view codeset) {
  using Kind = TerminalCodeset::Kind;
  if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968" || codeset == "US-ASCII" || codeset.empty())
    return {Kind::utf8, {}};
  if (codeset == "SHIFT_JIS" || codeset == "SJIS" || codeset == "CP932" || codeset == "WINDOWS-31J")
    return {Kind::shift_jis, {}};
  std::string name(codeset);
  // Both directions are tried, as to_terminal goes from CP932 to this codeset and from_terminal
  // goes from it to UTF-8.
  if (name == "EUC-JP" && can_convert("EUC-JP-MS", "CP932") && can_convert("UTF-8", "EUC-JP-MS"))
    return {Kind::other, "EUC-JP-MS"};
  if (can_convert(name.c_str(), "CP932") && can_convert("UTF-8", name.c_str()))
    return {Kind::other, name};
  return {Kind::utf8, {}};
}

TerminalCodeset locale_codeset() {
  // The program may not have called setlocale; ask the environment's locale.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  // When the locale cannot be made, the empty name gives UTF-8. The name belongs to the locale
  // object, so freelocale waits until codeset_named has made its own result.
  TerminalCodeset found = codeset_named(locale ? nl_langinfo_l(CODESET, locale) : "");
  if (locale) freelocale(locale);
  return found;
}

const TerminalCodeset& terminal_codeset() {
  static const TerminalCodeset codeset = locale_codeset();
  return codeset;
}

std::string to_terminal(std::string_view sjis) {
  if (is_ascii(sjis)) return std::string(sjis);
  const TerminalCodeset& codeset = terminal_codeset();
  switch (codeset.kind) {
    case TerminalCodeset::Kind::utf8:
      return sjis_to_utf8(sjis);
    case TerminalCodeset::Kind::shift_jis:
      return std::string(sjis);
    case TerminalCodeset::Kind::other:
      break;
  }
  // The whole text is one piece here, so finish turns a lone lead byte at its end into '?'. If the
  // descriptor does not open, the stream hands the bytes back as they are.
  CodesetStream stream(codeset.name, "CP932", CodesetStream::From::shift_jis, "?");
  return stream.convert(sjis) + stream.finish();
}

std::optional<std::string> from_terminal(std::string_view text) {
  if (is_ascii(text)) return std::string(text);
  const TerminalCodeset& codeset = terminal_codeset();
  switch (codeset.kind) {
    case TerminalCodeset::Kind::utf8:
      return utf8_to_sjis(text);
    case TerminalCodeset::Kind::shift_jis:
      return std::string(text);
    case TerminalCodeset::Kind::other:
      break;
  }
  // Goes by way of UTF-8, so that the second step can use the kept descriptor into CP932. A
  // character that fails in either step gives up the whole text.
  Converter to_utf8("UTF-8", codeset.name.c_str());
  if (!to_utf8.valid()) return std::nullopt;
  const std::optional<std::string> utf8 = to_utf8.convert(text, give_up);
  return utf8 ? utf8_to_sjis(*utf8) : std::nullopt;
}

struct CodesetStream::State {
  iconv_t cd;
  From from;
  std::string replacement;
  std::string held;  // the start of a character cut at the end of a piece
};

// A failed iconv_open is not reported here: the descriptor stays -1, valid() says false and
// convert passes its bytes through.
CodesetStream::CodesetStream(const std::string& to, const std::string& from_name, From from,
                             std::string replacement)
    : state_(
          new State{iconv_open(to.c_str(), from_name.c_str()), from, std::move(replacement), {}}) {}

CodesetStream::~CodesetStream() {
  if (valid()) iconv_close(state_->cd);
}

std::string CodesetStream::finish() {
  if (state_->held.empty()) return {};
  // Cleared so that a second finish adds nothing. However many bytes were held, they count as one
  // character and one replacement.
  state_->held.clear();
  return state_->replacement;
}

bool CodesetStream::valid() const { return state_->cd != reinterpret_cast<iconv_t>(-1); }

std::string CodesetStream::convert(std::string_view bytes) {
  if (!valid()) return std::string(bytes);
  // The held start goes in front of the new bytes: 0x90 kept from one piece and 0xE6 opening the
  // next are converted together.
  std::string in = std::exchange(state_->held, {});
  in.append(bytes);
  if (state_->from == From::shift_jis) {
    // The host's CP932 takes a lead byte at the end for a character of its
    // own: hold it back here.
    std::size_t at = 0;
    // Steps from the start character by character, since a second byte can itself have a lead
    // byte's value. For "b\x90" the position goes 0, 1, 3 and passes the size of 2, so 0x90 is
    // held; for 0x90 0xE6 it stops at exactly 2 and nothing is.
    while (at < in.size())
      at += shift_jis::is_lead_byte(static_cast<unsigned char>(in[at])) ? 2 : 1;
    if (at > in.size()) {
      state_->held = in.back();
      in.pop_back();
    }
  }
  std::string out;
  char* src = in.data();
  std::size_t left = in.size();
  char buffer[256];
  while (left > 0) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t result = iconv(state_->cd, &src, &left, &dst, &room);
    // Saved at once, as append may allocate and so change errno.
    const int error = errno;
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    // The input ends inside a character: keep its bytes for the next call instead of marking them.
    if (error == EINVAL) {
      state_->held.assign(src, left);
      break;
    }
    // A character with no form in the target.
    std::size_t skip = 1;
    // Skipping only the lead byte would let the second one through as a character: 0x95 0x5C would
    // leave a backslash after the mark. The test of left keeps the skip within the input.
    if (state_->from == From::shift_jis && left >= 2 &&
        shift_jis::is_lead_byte(static_cast<unsigned char>(*src)))
      skip = 2;
    out += state_->replacement;
    src += skip;
    left -= skip;
    iconv(state_->cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

int text_converter_error() {
  // Asking valid() opens the converter if need be and retries after a shortage of descriptors.
  // When both directions fail, the error of this first one is returned.
  if (!sjis_to_utf8_converter().valid()) return sjis_to_utf8_converter().error();
  if (!utf8_to_sjis_converter().valid()) return utf8_to_sjis_converter().error();
  return 0;
}

}  // namespace sashirok::posix
