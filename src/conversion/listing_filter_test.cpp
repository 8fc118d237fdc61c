#include "conversion/listing_filter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "conversion/memory_run_test_support.h"

namespace sashirok {
namespace {

using namespace std::string_literals;
using test::MemoryRun;
using test::raises_run_failure;

const std::string kSente = "\x90\xE6\x8E\xE8\x81\x46";  // 先手：
const std::string kGote = "\x8C\xE3\x8E\xE8\x81\x46";   // 後手：
const std::string kBlack = "\x81\xA3";                  // ▲
const std::string kWhite = "\x81\xA4";                  // ▽
const std::string kFullWidthSpace = "\x81\x40";         // 　
// Bytes 1-12 of a move item: a move number and a time, no header tag.
const std::string kNumber = "0001 (00:01)";

const std::string kYamadaTaro = "\x8E\x52\x93\x63\x91\xBE\x98\x59";  // 山田太郎
const std::string kSatoHanako = "\x8D\xB2\x93\xA1\x89\xD4\x8E\x71";  // 佐藤花子
const std::string kSato = "\x8D\xB2\x93\xA1";                        // 佐藤
const std::string k76Fu = "\x82\x56\x98\x5A\x95\xE0";                // ７六歩
const std::string k58Kin = "\x82\x54\x94\xAA\x8B\xE0";               // ５八金
const std::string k22Kaku = "\x82\x51\x93\xF1\x8A\x70";              // ２二角
const std::string k33Gin = "\x82\x52\x8E\x4F\x8B\xE2";               // ３三銀
const std::string k34Fu = "\x82\x52\x8E\x6C\x95\xE0";                // ３四歩
const std::string kMigi = "\x89\x45";                                // 右
const std::string kMigiUe = "\x89\x45\x8F\xE3";                      // 右上
const std::string kNari = "\x90\xAC";                                // 成
const std::string kDou = "\x93\xAF";                                 // 同
const std::string kFu = "\x95\xE0";                                  // 歩

constexpr char kListingPath[] = "C:\\G.TXT";
constexpr char kKi2Path[] = "C:\\G.KI2";

std::string as_lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string ki2_from_items(const std::vector<std::string>& items) {
  MemoryRun sim;
  sim.run.channels.open_channel("G.KI2", kKi2Channel, Direction::output, Step::open_ki2_record);
  for (const std::string& item : items) filter_item(sim.run, item, kSente, kGote);
  sim.run.channels.close_channels({kKi2Channel}, Step::close_ki2_record);
  return sim.files.contents(kKi2Path).value_or("(no file)");
}

TEST(FilterItem, ThreeTests) {
  struct Case {
    const char* what;
    std::string item;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // The worked examples.
      {"first player's header", kSente + kYamadaTaro, {kSente + kYamadaTaro}},
      {"second player's header", kGote + kSatoHanako, {kGote + kSatoHanako}},
      {"21 bytes", kNumber + kBlack + " " + k76Fu, {kBlack + k76Fu}},
      {"the gap left out",
       kNumber + kWhite + " " + k58Kin + "  " + kMigi,
       {kWhite + k58Kin + kMigi}},
      {"23 bytes", kNumber + kBlack + " " + k22Kaku + kNari, {kBlack + k22Kaku + kNari}},
      {"27 bytes",
       kNumber + kBlack + " " + k33Gin + kNari + kMigiUe,
       {kBlack + k33Gin + kNari + kMigiUe}},
      {"a full-width space inside",
       kNumber + kWhite + " " + kDou + kFullWidthSpace + kFu,
       {kWhite + kDou + kFullWidthSpace + kFu}},
      {"a header with a marker",
       kGote + kSato + "  " + kBlack + " " + k34Fu,
       {kGote + kSato + "  " + kBlack + " " + k34Fu, kBlack + k34Fu}},
      {"ending with its marker", kNumber + kBlack, {kBlack}},
      // Around them.
      {"bytes 16 to the end",
       kNumber + kBlack + " " + "\x82\x56\x98\x5A",
       {kBlack + "\x82\x56\x98\x5A"}},
      {"byte 15 is never copied", kNumber + kBlack + "x" + k76Fu, {kBlack + k76Fu}},
      {"one space and another byte are not the gap",
       kNumber + kBlack + " " + k58Kin + " 1abcdtail",
       {kBlack + k58Kin + " 1abcd"}},
      {"nothing after byte 27",
       kNumber + kBlack + " " + k58Kin + "  " + kMigi + "xxmore",
       {kBlack + k58Kin + kMigi + "xx"}},
      {"the tag alone", kSente, {kSente}},
      {"shorter than the tag", kSente.substr(0, 5), {}},
      {"a marker's first byte at 13 only", kNumber + "\x81", {}},
      {"the tag not at byte 1", " " + kSente + kYamadaTaro, {}},
      {"an empty item", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ki2_from_items({c.item}), as_lines(c.lines)) << c.what;
}

// ---- filter the listing --------------------------------------------------------

std::string ki2_from_listing(const std::string& listing) {
  MemoryRun sim;
  sim.files.put_file(kListingPath, listing);
  sim.run.channels.open_channel("G.TXT", kListingChannel, Direction::input, Step::open_listing);
  sim.run.channels.open_channel("G.KI2", kKi2Channel, Direction::output, Step::open_ki2_record);
  filter_listing(sim.run, kSente, kGote);
  sim.run.channels.close_channels({kKi2Channel, kListingChannel}, Step::close_ki2_record);
  return sim.files.contents(kKi2Path).value_or("(no file)");
}

TEST(FilterListing, Listings) {
  const std::string move = kNumber + kBlack + " " + k76Fu;
  struct Case {
    const char* what;
    std::string listing;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"no bytes", "", {}},
      {"Ctrl-Z first", "\x1A" + kSente + "\r\n", {}},
      {"Ctrl-Z after the last CR LF", kSente + "\r\n\x1A" + kGote + "\r\n", {kSente}},
      {"a record",
       "  Header\r\n" + kFullWidthSpace + kSente + kYamadaTaro + " \r\n\t" + kGote + kSatoHanako +
           "\t\r\n\r\n   \r\n" + move + "\r\n" + kNumber + kWhite + " " + k58Kin + "  " + kMigi +
           "\r\n" + kSente + "," + move,
       {kSente + kYamadaTaro, kGote + kSatoHanako + "\t", kBlack + k76Fu, kWhite + k58Kin + kMigi,
        kSente, kBlack + k76Fu}},
  };
  for (const Case& c : cases) EXPECT_EQ(ki2_from_listing(c.listing), as_lines(c.lines)) << c.what;
}

TEST(FilterListing, SpacesAfterTheLastLineAreReadPastTheEnd) {
  MemoryRun sim;
  sim.files.put_file(kListingPath, kSente + "\r\n" + kGote + "\r\n  ");
  sim.run.channels.open_channel("G.TXT", kListingChannel, Direction::input, Step::open_listing);
  sim.run.channels.open_channel("G.KI2", kKi2Channel, Direction::output, Step::open_ki2_record);
  EXPECT_TRUE(raises_run_failure([&] { filter_listing(sim.run, kSente, kGote); },
                                 ErrorNumber::input_past_end, Step::read_listing_item));
  sim.run.channels.close_all(Step::close_open_channels);
  EXPECT_EQ(sim.files.contents(kKi2Path), as_lines({kSente, kGote}));
}

TEST(FilterListing, FailuresNameTheirStep) {
  const std::string moves = [] {
    std::string listing;
    for (int i = 0; i < 100; ++i) listing += kNumber + kBlack + " " + k76Fu + "\r\n";
    return listing;
  }();
  struct Case {
    const char* what;
    std::string listing;
    std::function<void(memory::MemoryFileServices&)> fault;
    ErrorNumber error;
    Step step;
  };
  const Case cases[] = {
      {"a disk full under a move line", moves,
       [](memory::MemoryFileServices& f) { f.set_free_space('C', 100); }, ErrorNumber::disk_full,
       Step::write_move_line},
      {"a disk full under a header line", std::string(1000, ' ') + kSente + std::string(600, 'x'),
       [](memory::MemoryFileServices& f) { f.set_free_space('C', 100); }, ErrorNumber::disk_full,
       Step::write_header_line},
      {"a refused read in the end test", moves,
       [](memory::MemoryFileServices& f) {
         f.fail(memory::Op::read, 1, memory::Fault::lock_violation());
       },
       ErrorNumber::permission_denied, Step::test_listing_end},
      {"a refused read inside an item", std::string(600, 'x'),
       [](memory::MemoryFileServices& f) {
         f.fail(memory::Op::read, 2, memory::Fault::access_denied());
       },
       ErrorNumber::path_access_error, Step::read_listing_item},
  };
  for (const Case& c : cases) {
    MemoryRun sim;
    sim.files.put_file(kListingPath, c.listing);
    sim.run.channels.open_channel("G.TXT", kListingChannel, Direction::input, Step::open_listing);
    sim.run.channels.open_channel("G.KI2", kKi2Channel, Direction::output, Step::open_ki2_record);
    c.fault(sim.files);
    EXPECT_TRUE(
        raises_run_failure([&] { filter_listing(sim.run, kSente, kGote); }, c.error, c.step))
        << c.what;
  }
}

// ---- the KI2 record does not depend on how the listing is read ---------------

// A listing of several blocks whose line ends, double-byte characters,
// quotation marks and look-aheads straddle the 512-byte block boundaries,
// with the KI2 record it must give.
struct Straddling {
  std::string listing;
  std::string ki2;

  // A line that passes no test, so that the next line begins at `offset`.
  void pad_to(std::size_t offset) {
    ASSERT_GE(offset, listing.size() + 2);
    listing += std::string(offset - listing.size() - 2, '*') + "\r\n";
  }
  void add(const std::string& line, const std::vector<std::string>& lines) {
    listing += line;
    ki2 += as_lines(lines);
  }
};

Straddling straddling_listing() {
  Straddling s;
  const std::string move = kNumber + kBlack + " " + k76Fu;
  const std::string gap_move = kNumber + kWhite + " " + k58Kin + "  " + kMigi;
  s.add("\x81\x40" + kSente + kYamadaTaro + "  \r\n", {kSente + kYamadaTaro});
  s.add("\"" + kGote + kSatoHanako + " \"\r\n", {kGote + kSatoHanako + " "});
  // CR | LF across the first boundary.
  s.pad_to(511 - move.size());
  s.add(move + "\r\n", {kBlack + k76Fu});
  // A marker's lead | trail byte across the second.
  s.pad_to(1023 - 12);
  s.add(gap_move + "\r\n", {kWhite + k58Kin + kMigi});
  // A CR and the byte after it, which begins the next item, across the third.
  s.pad_to(1535 - move.size());
  s.add(move + "\r" + move + "\r\n", {kBlack + k76Fu, kBlack + k76Fu});
  // The LFs and the CR that an unquoted item drops, across the fourth.
  s.pad_to(2047 - 14);
  s.add(kNumber + kBlack + "\n\n\r " + k76Fu + "\r\n", {kBlack + k76Fu});
  // A closing quotation mark, the spaces after it and the comma, across the fifth.
  s.pad_to(2559 - 7);
  s.add("\"" + kSente + "\"" + "   ," + move + "\r\n", {kSente, kBlack + k76Fu});
  // 0x20 bytes, then a NUL that begins an unquoted item, across the sixth.
  s.pad_to(3070);
  s.add("  \0 "s + gap_move + "," + kGote + "\r\n", {kWhite + k58Kin + kMigi, kGote});
  for (int i = 0; i < 40; ++i)
    s.add(move + "\r\n" + gap_move + "\r\n", {kBlack + k76Fu, kWhite + k58Kin + kMigi});
  s.add(kSente +
            "\x1A"
            "never read\r\n",
        {kSente});
  return s;
}

TEST(FilterListing, TheRecordDoesNotDependOnHowReadsAreSplit) {
  const Straddling s = straddling_listing();
  ASSERT_GT(s.listing.size(), 6 * Channels::kBufferSize);
  using Split = std::function<std::size_t(std::size_t, std::size_t)>;
  struct Case {
    const char* what;
    Split split;
  };
  const Case cases[] = {
      {"whole blocks", nullptr},
      {"1 byte", [](std::size_t, std::size_t) { return std::size_t{1}; }},
      {"2 bytes", [](std::size_t, std::size_t) { return std::size_t{2}; }},
      {"7 bytes", [](std::size_t, std::size_t) { return std::size_t{7}; }},
      {"511 bytes", [](std::size_t, std::size_t) { return std::size_t{511}; }},
      {"511 then 1", [](std::size_t call, std::size_t) { return call % 2 ? std::size_t{511} : 1; }},
      {"scattered",
       [](std::size_t call, std::size_t asked) { return (call * 2654435761u) % asked + 1; }},
  };
  for (const Case& c : cases) {
    MemoryRun sim;
    sim.files.put_file(kListingPath, s.listing);
    if (c.split) sim.files.set_read_split(c.split);
    sim.run.channels.open_channel("G.TXT", kListingChannel, Direction::input, Step::open_listing);
    sim.run.channels.open_channel("G.KI2", kKi2Channel, Direction::output, Step::open_ki2_record);
    filter_listing(sim.run, kSente, kGote);
    sim.run.channels.close_channels({kKi2Channel, kListingChannel}, Step::close_ki2_record);
    EXPECT_EQ(sim.files.contents(kKi2Path), s.ki2) << c.what;
  }
}

}  // namespace
}  // namespace sashirok
