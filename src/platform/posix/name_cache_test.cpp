#include "platform/posix/name_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_names.h"

namespace sashirok::posix {
namespace {

std::optional<std::string> ascii_form_of(std::string_view name) {
  const AsciiForm form = ascii_dos_form(name);
  EXPECT_TRUE(form.ascii) << name;
  if (!form.has_form) return std::nullopt;
  return std::string(form.form());
}

// Names made of the bytes that matter to the rules, and a few whole ones.
std::vector<std::string> some_ascii_names() {
  std::vector<std::string> names = {
      "",           ".",         "..",       ".hidden",     "a",           "game1.kif",
      "game1.kifu", "GAME1.KIF", "abcdefgh", "abcdefghi",   "abcdefghijk", "abcdefghi.j",
      "abcdefgh.",  "abc.",      "a.b.c",    "a b.c d",     "a+b",         "a\\b",
      "a/b",        "x\x01y",    "~1",       "sashirok.env"};
  std::mt19937 random(11);
  const std::string alphabet = "aAbZ09.  ~+_-\x7f";
  for (int i = 0; i < 20000; ++i) {
    std::string name(random() % 14, ' ');
    for (char& c : name) c = alphabet[random() % alphabet.size()];
    names.push_back(name);
  }
  return names;
}

TEST(NameCacheTest, TheAsciiFormIsTheSeamsForm) {
  for (const std::string& name : some_ascii_names())
    EXPECT_EQ(ascii_form_of(name), platform::dos_component(name)) << "[" << name << "]";
  EXPECT_FALSE(ascii_dos_form("\xE6\xA3\x8B").ascii);   // 棋
  EXPECT_FALSE(ascii_dos_form("a\xE2\x80\xBE").ascii);  // a‾, whose form is A~
}

TEST(NameCacheTest, SpellingsAreEveryHostNameOfTheFormInByteOrder) {
  const std::vector<std::string> names = some_ascii_names();
  for (const char* form : {"REC", "KI2", "A", "1", "AB12", "ABCDEFGH", "ABCDEFGH.X", "GAME1.K",
                           "X.Y", "A B", "12345678.9"}) {
    const std::optional<std::vector<std::string>> spellings = spellings_of(form, 1024);
    ASSERT_TRUE(spellings) << form;
    EXPECT_TRUE(std::is_sorted(spellings->begin(), spellings->end())) << form;
    const std::set<std::string> all(spellings->begin(), spellings->end());
    EXPECT_EQ(all.size(), spellings->size()) << form;
    for (const std::string& spelling : *spellings)
      EXPECT_EQ(platform::dos_component(spelling), form) << spelling;
    // Every name of the form is among them: the names above, and each of
    // the spellings with more bytes after it.
    for (const std::string& name : names) {
      if (platform::dos_component(name) == form) {
        EXPECT_TRUE(all.count(name)) << name;
      }
    }
    for (const std::string& spelling : *spellings) {
      for (const char* more : {"x", ".", "1", " "}) {
        const std::string longer = spelling + more;
        if (platform::dos_component(longer) == form) {
          EXPECT_TRUE(all.count(longer)) << longer;
        }
      }
    }
  }
  EXPECT_EQ(spellings_of("REC", 1024)->size(), 16u);
  EXPECT_EQ(spellings_of("REC", 1024)->front(), "REC");
  EXPECT_EQ(spellings_of("REC", 1024)->back(), "rec.");
  // Names whose spellings cannot all be named, or are too many.
  for (const char* form : {"GAME1.KI2", "GAME1.KI", "A~B", "rec", "A.", "\x8A\xFB", "ABCDEFG"})
    EXPECT_FALSE(spellings_of(form, 64)) << form;
}

TEST(NameCacheTest, KeepsAListingOnlyOnceTheDirectoryHasSurelyStoppedChanging) {
  struct stat now {};
  timespec clock{};
  ::clock_gettime(CLOCK_REALTIME, &clock);
  now.st_mtim = now.st_ctim = clock;
  EXPECT_FALSE(NameCache::may_keep(now));
  now.st_mtim.tv_sec -= 1;
  now.st_ctim.tv_sec -= 1;
  EXPECT_TRUE(NameCache::may_keep(now));
  now.st_ctim = clock;  // the directory's own change, later
  EXPECT_FALSE(NameCache::may_keep(now));
  // Whole seconds only: a file system of coarse times.
  now.st_mtim.tv_sec = now.st_ctim.tv_sec = clock.tv_sec - 2;
  now.st_mtim.tv_nsec = now.st_ctim.tv_nsec = 0;
  EXPECT_FALSE(NameCache::may_keep(now));
  now.st_mtim.tv_sec = now.st_ctim.tv_sec = clock.tv_sec - 5;
  EXPECT_TRUE(NameCache::may_keep(now));
}

TEST(NameCacheTest, AListingHoldsWhileTheDirectoryIsTheSameAndUnchanged) {
  NameCache cache;
  struct stat then {};
  then.st_dev = 1;
  then.st_ino = 2;
  then.st_mtim = {100, 5};
  then.st_ctim = {100, 5};
  DirectoryListing& listing = cache.keep("/d", then);
  NameCache::add_entry(listing, "GAME1.KIF", "game1.kif");
  NameCache::add_entry(listing, "GAME1.KIF", "Game1.kif");
  NameCache::add_entry(listing, "GAME1.KIF", "game1.kifu");
  ASSERT_TRUE(cache.listing("/d", then));
  EXPECT_EQ(*cache.listing("/d", then)->first_of("GAME1.KIF"), "Game1.kif");
  EXPECT_EQ(cache.listing("/d", then)->first_of("GAME2.KIF"), nullptr);
  EXPECT_EQ(cache.listing("/e", then), nullptr);
  for (auto change : {+[](struct stat& s) { s.st_ino = 3; }, +[](struct stat& s) { s.st_dev = 9; },
                      +[](struct stat& s) { s.st_mtim.tv_nsec = 6; },
                      +[](struct stat& s) { s.st_ctim.tv_sec = 101; }}) {
    struct stat now = then;
    change(now);
    EXPECT_EQ(cache.listing("/d", now), nullptr);
  }
  cache.keep_current_directory("/d/e", "D\\E");
  EXPECT_EQ(*cache.current_directory("/d/e"), "D\\E");
  EXPECT_EQ(cache.current_directory("/d"), nullptr);
  cache.forget();
  EXPECT_EQ(cache.listing("/d", then), nullptr);
  EXPECT_EQ(cache.current_directory("/d/e"), nullptr);
}

}  // namespace
}  // namespace sashirok::posix
