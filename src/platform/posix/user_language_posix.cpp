// The user's language by gettext, the C library's own catalogue lookup; the
// user's character set by the host's one converter (terminal_text.h).
#include <langinfo.h>
#include <libintl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "encoding/utf8.h"
#include "platform/posix/executable_path.h"
#include "platform/posix/terminal_text.h"
#include "platform/user_language.h"

namespace sashirok::platform {

namespace {

// One catalogue for every program of the project.
constexpr char kDomain[] = "sashirok";
// From the program's directory (bin/) to the catalogues, as the build tree
// and the installed tree both keep them.
constexpr char kCatalogues[] = "/../share/locale";

bool is_utf8_or_ascii(std::string_view codeset) {
  return codeset.empty() || codeset == "UTF-8" || codeset == "utf8" ||
         codeset == "ANSI_X3.4-1968" || codeset == "US-ASCII";
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Where a character does not convert: '?', and on past it, a byte at a time
// or a whole UTF-8 character.
std::optional<posix::Unconverted> question_mark_for_byte(std::string_view) {
  return posix::Unconverted{"?", 1};
}
std::optional<posix::Unconverted> question_mark_for_character(std::string_view rest) {
  return posix::Unconverted{"?", utf8::length_at(rest)};
}

// The name iconv knows the user's character set by; nothing for UTF-8.
const std::optional<std::string>& user_codeset() {
  static const std::optional<std::string> codeset = []() -> std::optional<std::string> {
    // The terminal's set as the system's own text meets it, so that these
    // texts and fumenout's agree (EUC-JP in its Microsoft form).
    const posix::TerminalCodeset& terminal = posix::terminal_codeset();
    switch (terminal.kind) {
      case posix::TerminalCodeset::Kind::utf8:
        return std::nullopt;
      case posix::TerminalCodeset::Kind::shift_jis:
        return std::string("CP932");
      case posix::TerminalCodeset::Kind::other:
        break;
    }
    return terminal.name;
  }();
  return codeset;
}

// Text the C library gave in the codeset of the locale it was set to, as
// UTF-8.
std::string from_library(const char* text) {
  const char* codeset = ::nl_langinfo(CODESET);
  if (text == nullptr) return std::string();
  if (is_ascii(text) || is_utf8_or_ascii(codeset)) return text;
  return posix::convert_codeset("UTF-8", codeset, text, question_mark_for_byte)
      .value_or(std::string(text));
}

}  // namespace

void use_user_language() {
  ::setlocale(LC_ALL, "");
  if (const std::optional<std::string> self = posix::executable_path()) {
    const std::string directory = self->substr(0, self->rfind('/')) + kCatalogues;
    struct stat info;
    if (::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      ::bindtextdomain(kDomain, directory.c_str());
  }
  // Texts are put together and shown escaped in UTF-8, and converted only
  // on their way out.
  ::bind_textdomain_codeset(kDomain, "UTF-8");
}

const char* text(const char* english) { return ::dgettext(kDomain, english); }

const char* text_for_count(const char* singular, const char* plural, unsigned long count) {
  return ::dngettext(kDomain, singular, plural, count);
}

std::string error_text(int error) { return from_library(std::strerror(error)); }

std::string signal_text(int signal) { return from_library(::strsignal(signal)); }

std::string in_user_codeset(std::string_view utf8) {
  const std::optional<std::string>& codeset = user_codeset();
  if (!codeset || is_ascii(utf8)) return std::string(utf8);
  return posix::convert_codeset(codeset->c_str(), "UTF-8", utf8, question_mark_for_character)
      .value_or(std::string(utf8));
}

std::string from_user_codeset(std::string_view typed) {
  const std::optional<std::string>& codeset = user_codeset();
  if (!codeset || utf8::is_well_formed(typed)) return std::string(typed);
  return posix::convert_codeset("UTF-8", codeset->c_str(), typed, posix::give_up)
      .value_or(std::string(typed));
}

void write_standard_output(std::string_view utf8) {
  const std::string bytes = in_user_codeset(utf8);
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) note_lost_output(errno);
}

void write_standard_error(std::string_view utf8) {
  const std::string bytes = in_user_codeset(utf8);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(STDERR_FILENO, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    written += static_cast<std::size_t>(count);
  }
}

}  // namespace sashirok::platform
