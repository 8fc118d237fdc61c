#include "conversion/item_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/memory_run_test_support.h"

namespace sashirok {
namespace {

using namespace std::string_literals;
using test::raises_run_failure;
using test::MemoryRun;
using test::read_one_item;

const std::string kSenteYamada = "\x90\xE6\x8E\xE8\x81\x46\x8E\x52\x93\x63";  // 先手：山田
const std::string kRokudan = "\x98\x5A\x92\x69";                              // 六段
const std::string kFullWidthSpace = "\x81\x40";                               // 　
const std::string kFullWidthComma = "\x81\x43";                               // ，

// ---- item shaping ------------------------------------------------------------

TEST(ShapeItem, ItemAndFollower) {
  struct Case {
    const char* what;
    std::string raw;
    std::string item;
    std::string follower;  // empty: the end of the bytes
  };
  const Case cases[] = {
      {"empty", "", "", ""},
      {"blanks only", " \t\n" + kFullWidthSpace, "", ""},
      {"leading blanks skipped", " \t\n" + kFullWidthSpace + "ab", "ab", ""},
      {"trailing spaces dropped, a tab and inner spaces stay", "a b\t " + kFullWidthSpace + " ",
       "a b\t", ""},
      {"a comma ends the item", "ab ,cd", "ab", ","},
      {"a full-width comma does not", "ab" + kFullWidthComma + "cd", "ab" + kFullWidthComma + "cd",
       ""},
      {"quoted, nothing trimmed", "\" a, b \"", " a, b ", ""},
      {"quoted, blanks then a character after it", "\"ab\" \t\n" + kFullWidthSpace + kRokudan, "ab",
       "\x98\x5A"},
      {"quoted, a comma after it", "\"ab\",", "ab", ","},
      {"quoted, no closing mark", "\"ab", "ab", ""},
      {"a double-byte closing mark is a character",
       "\"a\x81\x68"
       "b\"",
       "a\x81\x68"
       "b",
       ""},
      {"a quotation mark later in the item is a byte", "a\"b\"", "a\"b\"", ""},
      {"a lone last lead byte belongs to nothing", "ab\x81", "ab", ""},
      {"a lone lead byte in a quoted item", "\"ab\x81", "ab", ""},
      // 81 20 is one character, so the 20 is not a trailing space.
      {"a space after a lead byte is its partner", "ab\x81 ", "ab\x81 ", ""},
      // 81 2C is one character, so it does not end the item.
      {"a comma after a lead byte is its partner", "a\x81,b", "a\x81,b", ""},
  };
  for (const Case& c : cases) {
    const ShapedItem shaped = shape_item(c.raw);
    ASSERT_LE(shaped.start + shaped.length, c.raw.size()) << c.what;
    EXPECT_EQ(c.raw.substr(shaped.start, shaped.length), c.item) << c.what;
    EXPECT_EQ(c.raw.substr(shaped.follower_start, shaped.follower_length), c.follower) << c.what;
    EXPECT_EQ(shaped.followed_by_end(), c.follower.empty()) << c.what;
  }
}

// ---- read an item --------------------------------------------------------------

std::vector<std::string> items_of(const std::string& listing) {
  MemoryRun sim;
  sim.files.put_file("C:\\G.TXT", listing);
  sim.run.channels.open_channel("G.TXT", 1, Direction::input, Step::open_listing);
  std::vector<std::string> items;
  while (!sim.run.channels.at_end(1, Step::test_listing_end))
    items.push_back(read_one_item(sim.run));
  return items;
}

struct ItemCase {
  const char* what;
  std::string listing;
  std::vector<std::string> items;
};

void check_items(const std::vector<ItemCase>& cases) {
  for (const ItemCase& c : cases) EXPECT_EQ(items_of(c.listing), c.items) << c.what;
}

// An item without a comma byte is shaped by its last characters alone; with
// a comma after it, by walking every character: both must agree, whatever
// the mix of lead bytes, blanks and full-width spaces.
TEST(ShapeItem, WithoutACommaAsWithOneAfterIt) {
  const std::string alphabet = "\x20\x81\x40\x95\xE0\x82\xA0" "a\x09\x0A\x5C\xFD\x20";
  std::mt19937 random(7);
  for (int i = 0; i < 50000; ++i) {
    std::string raw(random() % 12, ' ');
    for (char& c : raw) c = alphabet[random() % alphabet.size()];
    const ShapedItem alone = shape_item(raw);
    // A comma after a last lead byte would be its partner: cut that byte.
    const std::string whole = raw.substr(0, alone.follower_start);
    const ShapedItem walked = shape_item(whole + ",x");
    EXPECT_EQ(alone.start, walked.start) << testing::PrintToString(raw);
    EXPECT_EQ(alone.length, walked.length) << testing::PrintToString(raw);
    EXPECT_TRUE(alone.followed_by_end());
  }
}

TEST(ReadItem, WorkedExamples) {
  const std::string quote = "\"";
  check_items({
      {"two full-width spaces in front",
       kFullWidthSpace + kFullWidthSpace + kSenteYamada + "\r\n",
       {kSenteYamada}},
      {"two spaces after", kSenteYamada + "  \r\n", {kSenteYamada}},
      {"a comma", kSenteYamada + "," + kRokudan + "\r\n", {kSenteYamada, kRokudan}},
      {"a full-width comma",
       kSenteYamada + kFullWidthComma + kRokudan + "\r\n",
       {kSenteYamada + kFullWidthComma + kRokudan}},
      {"quoted with a space", quote + kSenteYamada + " " + quote + "\r\n", {kSenteYamada + " "}},
      {"quoted, then text",
       quote + kSenteYamada + quote + kRokudan + "\r\n",
       {kSenteYamada, kRokudan}},
      {"a tab before the quotation mark",
       "\t" + quote + kSenteYamada + quote + kRokudan + "\r\n",
       {kSenteYamada}},
      {"nothing before the CR LF", "\r\n", {""}},
  });
}

TEST(ReadItem, RawScan) {
  check_items({
      {"CR LF ends the listing without an empty item", "a\r\nb\r\n", {"a", "b"}},
      {"Ctrl-Z after the last CR LF",
       "a\r\n\x1A"
       "b\r\n",
       {"a"}},
      {"Ctrl-Z inside an item ends it and the listing",
       "ab\x1A"
       "cd,e\r\n",
       {"ab"}},
      {"a last line without CR LF", "a\r\nb", {"a", "b"}},
      {"CR alone ends an item", "a\rb\r", {"a", "b"}},
      {"a byte after CR begins the next item", "a\r\rb", {"a", "", "b"}},
      {"LF-only lines are one item up to a comma", "a\nb\nc,d\n", {"abc", "d"}},
      {"LFs and one CR after them are dropped", "a\n\n\rb\r\rc", {"ab", "", "c"}},
      {"a comma at the line end leaves an empty item", "a,\r\nb", {"a", "", "b"}},
      {"0x20 before a quotation mark: quoted", "  \"a,b\r\nc\"\r\nd", {"a,b\r\nc", "d"}},
      {"quoted: spaces, then a comma", "\"a\"  ,b\r\n", {"a", "b"}},
      {"quoted: spaces, then CR alone", "\"a\" \rb", {"a", "b"}},
      {"quoted: no closing mark", "\"a,b", {"a,b"}},
      {"NUL dropped", "a\0b\r\n\"c\0d\"\r\n"s, {"ab", "cd"}},
      {"an empty line and a line of spaces", "a\r\n\r\n   \r\nb", {"a", "", "", "b"}},
      {"an empty listing", "", {}},
  });
}

TEST(ReadItem, OnlySpacesLeftIsPastTheEnd) {
  for (const std::string listing : {"a\r\n  ", "a,  "}) {
    MemoryRun sim;
    sim.files.put_file("C:\\G.TXT", listing);
    sim.run.channels.open_channel("G.TXT", 1, Direction::input, Step::open_listing);
    EXPECT_EQ(read_one_item(sim.run), "a");
    ASSERT_FALSE(sim.run.channels.at_end(1, Step::test_listing_end));
    EXPECT_TRUE(raises_run_failure([&] { read_one_item(sim.run); },
                                   ErrorNumber::input_past_end, Step::read_listing_item))
        << listing;
  }
}

TEST(ReadItem, LengthAndStorage) {
  {
    MemoryRun sim;
    sim.files.put_file("C:\\G.TXT",
                       std::string(32766, 'a') + "\r\n\"" + std::string(32766, 'b') + "\"\r\n");
    sim.run.channels.open_channel("G.TXT", 1, Direction::input, Step::open_listing);
    EXPECT_EQ(read_one_item(sim.run).size(), 32766u);
    // The opening quotation mark is a raw byte too.
    EXPECT_TRUE(raises_run_failure([&] { read_one_item(sim.run); },
                                   ErrorNumber::illegal_argument, Step::read_listing_item));
  }
  {
    // The storage must hold the item; blanks that shaping drops do not count.
    MemoryRun sim(20);
    sim.files.put_file("C:\\G.TXT", std::string(20, '\t') + std::string(20, 'a') + "\r\n" +
                                        std::string(21, 'b') + "\r\n");
    sim.run.channels.open_channel("G.TXT", 1, Direction::input, Step::open_listing);
    EXPECT_EQ(read_one_item(sim.run), std::string(20, 'a'));
    EXPECT_TRUE(raises_run_failure([&] { read_one_item(sim.run); },
                                   ErrorNumber::out_of_string_space, Step::read_listing_item));
  }
}

}  // namespace
}  // namespace sashirok
