#include "platform/posix/terminal_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace sashirok::posix {
namespace {

TEST(TerminalText, ConvertsShiftJisBothWays) {
  // 先手：▲７六歩, with a second byte 0x5C (表) and half-width katakana (ｱ).
  const std::string sjis = "\x90\xE6\x8E\xE8\x81\x46\x81\xA3\x82\x56\x98\x5A\x95\xE0\x95\x5C\xB1";
  const std::string utf8 = "先手：▲７六歩表ｱ";
  EXPECT_EQ(sjis_to_utf8(sjis), utf8);
  EXPECT_EQ(utf8_to_sjis(utf8), sjis);
}

TEST(TerminalText, MarksWhatHasNoCharacter) {
  EXPECT_EQ(sjis_to_utf8("a\x81"), "a\xEF\xBF\xBD");
  EXPECT_EQ(utf8_to_sjis("\xF0\x9F\x98\x80"), std::nullopt);  // an emoji
  EXPECT_EQ(utf8_to_sjis("\xC3"), std::nullopt);              // cut UTF-8
}

TEST(TerminalText, CodesetsByTheirLocaleNames) {
  using Kind = TerminalCodeset::Kind;
  const struct {
    const char* codeset;
    Kind kind;
    const char* name;
  } cases[] = {
      {"UTF-8", Kind::utf8, ""},
      {"ANSI_X3.4-1968", Kind::utf8, ""},  // the C and POSIX locales
      {"", Kind::utf8, ""},
      {"SHIFT_JIS", Kind::shift_jis, ""},
      {"CP932", Kind::shift_jis, ""},
      {"EUC-JP", Kind::other, "EUC-JP-MS"},
      {"ISO-8859-1", Kind::other, "ISO-8859-1"},
      {"NO-SUCH-CODESET", Kind::utf8, ""},  // what iconv cannot convert
  };
  for (const auto& c : cases) {
    const TerminalCodeset codeset = codeset_named(c.codeset);
    EXPECT_EQ(codeset.kind, c.kind) << c.codeset;
    EXPECT_EQ(codeset.name, c.name) << c.codeset;
  }
}

// The terminal's stream gives the same text however its bytes are split.
TEST(TerminalText, AStreamKeepsACutCharacterForTheNextPiece) {
  const std::string sjis = "\x90\xE6\x8E\xE8\x81\x46\x81\xA3\x82\x56\x98\x5A\x95\xE0\xB1";
  const std::string euc = "\xC0\xE8\xBC\xEA\xA1\xA7\xA2\xA5\xA3\xB7\xCF\xBB\xCA\xE2\x8E\xB1";
  for (std::size_t cut = 0; cut <= sjis.size(); ++cut) {
    CodesetStream out("EUC-JP-MS", "CP932", CodesetStream::From::shift_jis, "?");
    ASSERT_TRUE(out.valid());
    std::string shown = out.convert(sjis.substr(0, cut));
    shown += out.convert(sjis.substr(cut));
    shown += out.finish();
    EXPECT_EQ(shown, euc) << cut;
  }
  for (std::size_t cut = 0; cut <= euc.size(); ++cut) {
    CodesetStream in("UTF-8", "EUC-JP-MS", CodesetStream::From::other, "\xEF\xBF\xBD");
    std::string typed = in.convert(euc.substr(0, cut));
    typed += in.convert(euc.substr(cut));
    EXPECT_EQ(typed, "先手：▲７六歩ｱ") << cut;
  }
  // What has no form there: a whole character as one mark; a lead byte left
  // at the end too.
  CodesetStream latin("ISO-8859-1", "CP932", CodesetStream::From::shift_jis, "?");
  std::string shown = latin.convert(
      "a\x90\xE6"
      "b\x90");
  shown += latin.finish();
  EXPECT_EQ(shown, "a?b?");
}

// The locale's codeset as a program finds it, with an EUC-JP locale built
// for the test in a directory of its own.
TEST(TerminalText, TheLocalesOwnCodesetIsTheTerminals) {
  namespace fs = std::filesystem;
  const fs::path locales =
      fs::temp_directory_path() / ("sashirok-locales-" + std::to_string(getpid()));
  fs::create_directories(locales);
  const std::string build =
      "localedef -i ja_JP -f EUC-JP " + (locales / "ja_JP.EUC-JP").string() + " > /dev/null 2>&1";
  if (std::system(build.c_str()) != 0) {
    fs::remove_all(locales);
    GTEST_SKIP() << "localedef could not build ja_JP.EUC-JP";
  }
  // In a child: the environment stays the test's, and the C library's own
  // memory for LOCPATH is never given back.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        ::setenv("LOCPATH", locales.c_str(), 1);
        ::setenv("LC_ALL", "ja_JP.EUC-JP", 1);
        bool ok = locale_codeset().name == "EUC-JP-MS";
        for (const char* name : {"C", "POSIX"}) {
          ::setenv("LC_ALL", name, 1);
          ok = ok && locale_codeset().kind == TerminalCodeset::Kind::utf8;
        }
        _exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  fs::remove_all(locales);
}

}  // namespace
}  // namespace sashirok::posix
