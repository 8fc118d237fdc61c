#include "locale_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/utf8.h"

namespace sashirok::batch {

namespace {

// The locale's character set when text must be converted into it; nothing
// when UTF-8 passes as it is.
const std::optional<std::string>& locale_charset() {
  static const std::optional<std::string> charset = []() -> std::optional<std::string> {
    locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return std::nullopt;
    const std::string codeset = ::nl_langinfo_l(CODESET, locale);
    ::freelocale(locale);
    if (codeset == "UTF-8" || codeset == "utf8" || codeset == "ANSI_X3.4-1968" ||
        codeset == "US-ASCII" || codeset.empty())
      return std::nullopt;
    return codeset;
  }();
  return charset;
}

}  // namespace

std::string to_locale(std::string_view utf8) {
  const std::optional<std::string>& charset = locale_charset();
  if (!charset) return std::string(utf8);
  static const iconv_t converter = ::iconv_open(charset->c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
  std::string out;
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(utf8.data());
  std::size_t left = utf8.size();
  char buffer[512];
  while (left > 0) {
    char* to = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t result = ::iconv(converter, &in, &left, &to, &room);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // Past the whole character that does not convert.
      out += '?';
      const std::size_t length = std::max<std::size_t>(1, utf8::length_at({in, left}));
      in += length;
      left -= length;
      ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace sashirok::batch
