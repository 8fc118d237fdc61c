/*
 * Runs foreign_encoding over the same records in several character sets. The Shift-JIS examples
 * are read from the source tree and the host's iconv makes the other forms from them, so the
 * expected answers do not rest on the code under test. Short literal strings cover ASCII,
 * half-width katakana and stray bytes.
 */
#include "record_encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace sashirok::batch {
namespace {

// Read in binary so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, which the assertions in the test catch.
std::string example(const char* name) {
  std::ifstream in(std::filesystem::path(SASHIROK_SOURCE_DIR) / "examples/records" / name,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `bytes` from one character set into another by the host's iconv.
std::string converted(const std::string& bytes, const char* to, const char* from) {
  const iconv_t converter = ::iconv_open(to, from);
  // An unknown character set also gives an empty string, and the loop's assertion then names the
  // case.
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string();
  // Room for growth in conversion, with 16 bytes over for a byte order mark or shift sequences.
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* target = out.data();
  // iconv moves the pointers and counts itself. The second call, without input, writes what is
  // still owed at the end, such as ISO-2022-JP's shift back to ASCII.
  std::size_t out_left = out.size();
  ::iconv(converter, &in, &in_left, &target, &out_left);
  ::iconv(converter, nullptr, nullptr, &target, &out_left);
  ::iconv_close(converter);
  // out_left is the unused room, so this keeps just the bytes written.
  out.resize(out.size() - out_left);
  return out;
}

TEST(ForeignEncoding, TellsTheSetsTheHostToolDoesNotRead) {
  const std::string kif = example("game1.kif");  // Shift-JIS
  const std::string csa = example("game2.csa");
  ASSERT_FALSE(kif.empty());
  // UTF-8 is the common starting point for the other conversions of this record.
  const std::string utf8 = converted(kif, "UTF-8", "CP932");
  const struct {
    const char* name;
    std::string bytes;
    std::optional<std::string> foreign;
  } cases[] = {
      {"Shift-JIS KIF", kif, std::nullopt},
      {"Shift-JIS CSA", csa, std::nullopt},
      {"UTF-8", utf8, std::nullopt},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + utf8, std::nullopt},
      {"UTF-16 with a byte order mark", converted(utf8, "UTF-16", "UTF-8"), std::nullopt},
      {"ASCII", "V2.2\nPI\n+\n+7776FU\n", std::nullopt},
      {"EUC-JP KIF", converted(utf8, "EUC-JP", "UTF-8"), "EUC-JP"},
      {"EUC-JP CSA", converted(converted(csa, "UTF-8", "CP932"), "EUC-JP", "UTF-8"), "EUC-JP"},
      {"ISO-2022-JP", converted(utf8, "ISO-2022-JP", "UTF-8"), "ISO-2022-JP"},
      // Shift-JIS of half-width katakana only reads as EUC-JP too, but
      // without a kana or kanji of EUC-JP it is not taken for it.
      {"half-width katakana", "N+\xB1\xB2\xB3\n", std::nullopt},
      {"random bytes", "\x80\x81\xFF\x00\x10", std::nullopt},
  };
  for (const auto& c : cases) {
    // An empty text would count as "not foreign" and let a failed conversion pass unnoticed.
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    EXPECT_EQ(foreign_encoding(c.bytes), c.foreign) << c.name;
  }
}

}  // namespace
}  // namespace sashirok::batch
