/*
 * Runs one table of byte strings through recognised_format and compares the answers. Some rows are
 * whole records read from the source tree, the others are short literals that each pin down one
 * rule, among them the inputs that must give no format.
 */
#include "record_format.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/host_text.h"

namespace sashirok::batch {
namespace {

using engine::RecordFormat;
using namespace std::string_literals;

// A file that cannot be opened gives an empty string. Its row then fails, since empty bytes have
// no format and the rows read from files expect one.
std::string contents_of(const std::string& path) {
  // Binary mode keeps line ends and Shift-JIS bytes as they are in the file.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RecognisedFormat, CsaByItsFirstLineKifByAnyOfItsOwnLinesNothingWhenNotSure) {
  const std::string source = SASHIROK_SOURCE_DIR;
  const struct {
    std::string what;
    // A std::string and not a char pointer, because the UTF-16 rows hold NUL bytes. Their literals
    // need the s suffix to keep their full length.
    std::string bytes;
    std::optional<RecordFormat> format;
  } cases[] = {
      {"the CSA example", contents_of(source + "/examples/records/game2.csa"), RecordFormat::csa},
      {"the KIF example (Shift-JIS)", contents_of(source + "/examples/records/game1.kif"),
       RecordFormat::kif},
      {"a KIFU record (UTF-8)", contents_of(source + "/src/record/testdata/handicap.kifu"),
       RecordFormat::kif},
      {"a KIF diagram", contents_of(source + "/src/record/testdata/diagram.kif"),
       RecordFormat::kif},
      {"CSA test data", contents_of(source + "/src/record/testdata/even.csa"), RecordFormat::csa},
      {"blank lines before V2", "\n  \r\nV2.2\nPI\n+\n", RecordFormat::csa},
      {"a comment first", "'ここから\nPI\n+\n+7776FU\n", RecordFormat::csa},
      {"names first", "N+甲\nN-乙\nPI\n", RecordFormat::csa},
      {"a board first", "P1-KY-KE\n", RecordFormat::csa},
      {"a move first", "+7776FU\n-3334FU\n", RecordFormat::csa},
      {"a header first", "$EVENT:x\n", RecordFormat::csa},
      {"moves only", "   1 ７六歩(77)\n   2 ３四歩(33)\n", RecordFormat::kif},
      {"a tab after the number", "1\t同　歩(23)\n", RecordFormat::kif},
      {"UTF-16 with its mark", "\xFF\xFE\x4B\x62\x08\x54\x72\x52\x1A\xFF\x73\x5E\x4B\x62\n\0"s,
       RecordFormat::kif},
      {"the header of a newer KIF", "#KIF version=2.0 encoding=UTF-8\n", RecordFormat::kif},
      {"a KIF line under a CSA first line", "V2.2\n手合割：平手\n", std::nullopt},
      {"neither", "hello\n1 2 3\n", std::nullopt},
      {"nothing", "", std::nullopt},
      {"a move number and ASCII", "1 7g7f\n", std::nullopt},
      {"a lone sign", "+\n", std::nullopt},
      {"UTF-16 without its mark", "1\0 \0"s, std::nullopt},
  };
  // EXPECT_EQ lets the later rows run after a failure, and c.what tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(recognised_format(c.bytes), c.format) << c.what;
}

}  // namespace
}  // namespace sashirok::batch
