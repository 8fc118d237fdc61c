#pragma once
#include <string>
#include <string_view>

// The texts of the programs around the system (their help, the batch
// converter's and the settings tool's messages) in the user's language. The
// system's own texts are never looked up here: they stay its Shift-JIS bytes.
// English is the source; a host gives the user's language where it has a
// catalogue for it (gettext on POSIX) and the English source elsewhere.
// Every text here is UTF-8; it meets the user's character set only on its
// way out (in_user_codeset, write_standard_output).
namespace sashirok::platform {

// Takes the user's locale from the environment and finds the catalogue:
// share/locale beside the program's own directory (../share/locale from
// bin/, in the installed tree and in the build tree alike). Called once, at
// the start, by a program that shows these texts.
void use_user_language();

// `english` in the user's language, or `english` itself. The lookup key is
// the English text, so a caller writes the text where it is used.
const char* text(const char* english);
// The form for `count` of a text with a singular and a plural.
const char* text_for_count(const char* singular, const char* plural, unsigned long count);

// The host's own words for an errno value and a signal, in the user's
// language where the host has them.
std::string error_text(int error);
std::string signal_text(int signal);

// `utf8` in the character set of the user's locale; a character the set
// lacks becomes '?'. The C and POSIX locales are taken as UTF-8, as the
// other programs take them.
std::string in_user_codeset(std::string_view utf8);
// Text typed in the user's character set as UTF-8 (UTF-8 that is valid
// passes as it is); bytes that are neither stay as they are.
std::string from_user_codeset(std::string_view typed);

// Standard output for a program's results, checked at the end as a write
// failure must not pass for success: write_standard_output takes UTF-8 and
// writes it in the user's character set; close_standard_output flushes and
// closes it, and when anything written was lost says so on standard error
// ("PROGRAM: write error: REASON") and gives kWriteFailure instead of
// `status`.
inline constexpr int kWriteFailure = 2;
void write_standard_output(std::string_view utf8);
int close_standard_output(std::string_view program, int status);
// For each host's write_standard_output: a write to standard output that
// was lost, with its errno; close_standard_output tells of the first.
void note_lost_output(int error);

// A message on standard error, UTF-8, in the user's character set; a reader
// of standard error that went away is no reason to stop.
void write_standard_error(std::string_view utf8);

}  // namespace sashirok::platform
