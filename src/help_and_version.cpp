/*
 * Compares a lone argument with two fixed options, then either prints the matching text and yields
 * an exit status, or returns nothing before any output or language setup.
 */
#include "help_and_version.h"

#include <string>
#include <string_view>

#include "platform/program_text.h"
#include "platform/user_language.h"

namespace sashirok {

namespace {

constexpr char kProgram[] = "sashirok";

// The pieces are looked up at each call, so the user's language has to be set before this runs.
std::string help_text() {
  using platform::text;
  return std::string(text("Usage: sashirok\n"
                          "  or:  sashirok --help | --version\n")) +
         text("Turn one shogi game record into a KI2 record, as the old DOS program did.\n") +
         "\n" +
         text(
             "sashirok takes no arguments. It clears the screen, reads the three\n"
             "directories of the settings file sashirok.env in the working directory,\n"
             "asks for the name of a record (at most 8 bytes, without its extension)\n"
             "and writes its KI2 record (Shift-JIS, CR LF) into the KI2 directory.\n"
             "The exit status is always 0.\n") +
         "\n" +
         text(
             "      --help     show this help and exit\n"
             "      --version  show the version and exit\n") +
         "\n" +
         text(
             "'sashirok-env init DIR' makes a ready world in DIR, with its settings file;\n"
             "'sashirok-env check' shows what a settings file sets (see sashirok.env(5)).\n"
             "For many records, long names and scripts: sashirok-batch.\n"
             "The manual: man sashirok\n");
}

}  // namespace

std::optional<int> answer_help_or_version(int argc, const char* const* argv) {
  // argc counts the program name too, so 2 means one argument; this also keeps argv[1] from being
  // read when there is none.
  if (argc != 2) return std::nullopt;
  const std::string_view argument = argv[1];
  if (argument != "--help" && argument != "--version") return std::nullopt;
  platform::use_user_language();
  platform::write_standard_output(
      argument == "--help" ? help_text() : platform::version_text(kProgram, SASHIROK_VERSION));
  // The status is what closing the output gives, with 0 handed in, so a caller passes it on rather
  // than assuming 0.
  return platform::close_standard_output(kProgram, 0);
}

}  // namespace sashirok
