#include "platform/posix/terminal_text.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sashirok::posix {

namespace {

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

  // Converts all of `in`. At a byte that does not convert, `on_bad` decides:
  // it returns the text to put in its place, or nothing to give up.
  template <typename OnBad>
  std::optional<std::string> convert(std::string_view in, OnBad on_bad) {
    std::string out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buffer[256];
    while (left > 0) {
      char* dst = buffer;
      std::size_t room = sizeof buffer;
      const std::size_t result = iconv(cd_, &src, &left, &dst, &room);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
        std::optional<std::string> replacement = on_bad();
        if (!replacement) return std::nullopt;
        out += *replacement;
        ++src;
        --left;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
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
    if (probe >= 0)
      ::close(probe);
    else if (errno == EMFILE || errno == ENFILE)
      error_ = errno;
  }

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

enum class Charset { utf8, sjis, other };

Charset terminal_charset() {
  static const Charset charset = [] {
    // The program may not have called setlocale; ask the environment's locale.
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    const char* codeset = locale ? nl_langinfo_l(CODESET, locale) : "ANSI_X3.4-1968";
    Charset found = Charset::other;
    if (std::strcmp(codeset, "UTF-8") == 0) found = Charset::utf8;
    else if (std::strcmp(codeset, "SHIFT_JIS") == 0 || std::strcmp(codeset, "CP932") == 0)
      found = Charset::sjis;
    if (locale) freelocale(locale);
    return found;
  }();
  return charset;
}

}  // namespace

std::string sjis_to_utf8(std::string_view sjis) {
  Converter& converter = sjis_to_utf8_converter();
  if (!converter.valid()) return std::string(sjis);
  return *converter.convert(sjis, [] { return std::optional<std::string>("\xEF\xBF\xBD"); });
}

std::optional<std::string> utf8_to_sjis(std::string_view utf8) {
  Converter& converter = utf8_to_sjis_converter();
  if (!converter.valid()) return std::nullopt;
  return converter.convert(utf8, [] { return std::optional<std::string>(); });
}

std::string to_terminal(std::string_view sjis) {
  return terminal_charset() == Charset::utf8 ? sjis_to_utf8(sjis) : std::string(sjis);
}

std::optional<std::string> from_terminal(std::string_view text) {
  return terminal_charset() == Charset::utf8 ? utf8_to_sjis(text)
                                             : std::optional<std::string>(text);
}

int text_converter_error() {
  if (!sjis_to_utf8_converter().valid()) return sjis_to_utf8_converter().error();
  if (!utf8_to_sjis_converter().valid()) return utf8_to_sjis_converter().error();
  return 0;
}

bool terminal_is_utf8() { return terminal_charset() == Charset::utf8; }

}  // namespace sashirok::posix
