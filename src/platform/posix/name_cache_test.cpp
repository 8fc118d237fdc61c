#include "platform/posix/name_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_names.h"
#include "platform/memory/memory_console.h"
#include "platform/posix/host_names.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_process.h"
#include "platform/posix/posix_test_support.h"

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
  for (const std::string& name : some_ascii_names()) {
    EXPECT_EQ(ascii_form_of(name), platform::dos_component(name)) << "[" << name << "]";
    EXPECT_EQ(ascii_dos_form(name).is_dos_name, platform::is_dos_name(name)) << "[" << name << "]";
  }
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
  // A file's spellings: the form itself in every case, and nothing that
  // merely cuts down to it.
  for (const char* form : {"REC", "A", "ABCDEFGH", "ABCDEFGH.X", "GAME1.K", "12345678.9"}) {
    const std::optional<std::vector<std::string>> spellings =
        spellings_of(form, 1024, LookFor::file);
    ASSERT_TRUE(spellings) << form;
    EXPECT_TRUE(std::is_sorted(spellings->begin(), spellings->end())) << form;
    const std::set<std::string> all(spellings->begin(), spellings->end());
    for (const std::string& spelling : *spellings) {
      EXPECT_EQ(platform::dos_component(spelling), form) << spelling;
      EXPECT_TRUE(platform::is_dos_name(spelling)) << spelling;
    }
    for (const std::string& name : names) {
      if (platform::dos_component(name) == form && platform::is_dos_name(name)) {
        EXPECT_TRUE(all.count(name)) << name;
      }
    }
  }
  EXPECT_EQ(spellings_of("REC", 1024, LookFor::file)->size(), 8u);
  EXPECT_EQ(spellings_of("REC", 1024)->size(), 16u);
  EXPECT_EQ(spellings_of("REC", 1024)->front(), "REC");
  EXPECT_EQ(spellings_of("REC", 1024)->back(), "rec.");
  // Names whose spellings cannot all be named, or are too many.
  for (const char* form : {"GAME1.KI2", "GAME1.KI", "A~B", "rec", "A.", "\x8A\xFB", "ABCDEFG"})
    EXPECT_FALSE(spellings_of(form, 64)) << form;
}

TEST(NameCacheTest, KeepsAListingOnlyOnceTheDirectoryHasSurelyStoppedChanging) {
  timespec clock{};
  ::clock_gettime(CLOCK_REALTIME, &clock);
  FileTimes now{clock, clock};
  EXPECT_FALSE(NameCache::may_keep(now));
  now.modified.tv_sec -= 1;
  now.changed.tv_sec -= 1;
  EXPECT_TRUE(NameCache::may_keep(now));
  now.changed = clock;  // the directory's own change, later
  EXPECT_FALSE(NameCache::may_keep(now));
  // Whole seconds only: a file system of coarse times.
  now.modified.tv_sec = now.changed.tv_sec = clock.tv_sec - 2;
  now.modified.tv_nsec = now.changed.tv_nsec = 0;
  EXPECT_FALSE(NameCache::may_keep(now));
  now.modified.tv_sec = now.changed.tv_sec = clock.tv_sec - 5;
  EXPECT_TRUE(NameCache::may_keep(now));
}

TEST(NameCacheTest, AListingsAnswersHoldWhileTheDirectoryIsTheSameAndUnchanged) {
  NameCache cache;
  struct stat then {};
  then.st_dev = 1;
  then.st_ino = 2;
  then.st_mtim = {100, 5};
  then.st_ctim = {100, 5};
  cache.keep("/d", then).add_answer("GAME1.KIF", LookFor::entry, "Game1.kif");
  cache.keep("/d", then).add_answer("GAME2.KIF", LookFor::entry, std::nullopt);
  ASSERT_TRUE(cache.listing("/d", then));
  EXPECT_EQ(*cache.listing("/d", then)->answer("GAME1.KIF", LookFor::entry), "Game1.kif");
  EXPECT_EQ(*cache.listing("/d", then)->answer("GAME2.KIF", LookFor::entry), std::nullopt);
  EXPECT_EQ(cache.listing("/d", then)->answer("GAME3.KIF", LookFor::entry), nullptr);
  EXPECT_EQ(cache.listing("/e", then), nullptr);
  for (auto change : {+[](struct stat& s) { s.st_ino = 3; }, +[](struct stat& s) { s.st_dev = 9; },
                      +[](struct stat& s) { s.st_mtim.tv_nsec = 6; },
                      +[](struct stat& s) { s.st_ctim.tv_sec = 101; }}) {
    struct stat now = then;
    change(now);
    EXPECT_EQ(cache.listing("/d", now), nullptr);
    // A listing made now starts afresh.
    EXPECT_EQ(cache.keep("/d", now).answer("GAME1.KIF", LookFor::entry), nullptr);
    cache.keep("/d", then).add_answer("GAME1.KIF", LookFor::entry, "Game1.kif");
  }
  cache.forget_listings();
  EXPECT_EQ(cache.listing("/d", then), nullptr);

  // A whole listing answers each form for any entry and for a file apart:
  // a longer name first in byte order is never a file's answer.
  DirectoryListing& whole = cache.keep("/d", then);
  whole.take_whole({{"G.TXT", "g.txt", true}, {"G.TXT", "G.txtold", false}, {"A", "a.", false}});
  EXPECT_EQ(*whole.answer("G.TXT", LookFor::entry), "G.txtold");
  EXPECT_EQ(*whole.answer("G.TXT", LookFor::file), "g.txt");
  EXPECT_EQ(*whole.answer("A", LookFor::entry), "a.");
  EXPECT_EQ(*whole.answer("A", LookFor::file), std::nullopt);
  EXPECT_EQ(*whole.answer("B", LookFor::entry), std::nullopt);
}

// The process's own change drops the listing of the directory it changed,
// under any path the directory was reached by.
TEST(NameCacheTest, AnEntryTheProcessChangesDropsItsDirectorysListing) {
  NameCache cache;
  struct stat d {};
  d.st_dev = 1;
  d.st_ino = 2;
  struct stat e = d;
  e.st_ino = 3;
  for (const char* path : {"/d", "/link-to-d"})
    cache.keep(path, d).add_answer("A", LookFor::entry, "a");
  cache.keep("/d/e", e).add_answer("B", LookFor::entry, "b");
  cache.forget_changes_in(e);
  EXPECT_EQ(cache.listing("/d/e", e), nullptr);
  EXPECT_NE(cache.listing("/d", d), nullptr);
  cache.forget_changes_in(d);
  EXPECT_EQ(cache.listing("/d", d), nullptr);
  EXPECT_EQ(cache.listing("/link-to-d", d), nullptr);
}

// /tmp, whose one directory on the way is the root: its form holds, for
// this process and for a program it starts, while the root is as it was
// and old enough for its times to tell, and until the process changes an
// entry of the root itself. A command does not drop it.
TEST(NameCacheTest, TheWorkingDirectorysFormHoldsWhileTheWayThereIsUnchanged) {
  struct stat root;
  ASSERT_EQ(::stat("/", &root), 0);
  const DirectoryStamp now = DirectoryStamp::of(root);
  NameCache cache;
  const auto keep = [&](const DirectoryStamp& stamp) {
    cache.keep_current_directory("/tmp", "TMP", {stamp});
  };

  keep(now);
  ASSERT_NE(cache.current_directory("/tmp"), nullptr);
  EXPECT_EQ(*cache.current_directory("/tmp"), "TMP");
  EXPECT_EQ(cache.current_directory("/var"), nullptr);
  EXPECT_EQ(cache.below_current_directory("TMP\\A\\B"),
            std::make_pair(std::string("/tmp"), std::string_view("A\\B")));
  EXPECT_EQ(cache.below_current_directory("TMP"),
            std::make_pair(std::string("/tmp"), std::string_view()));
  EXPECT_EQ(cache.below_current_directory("TMPX\\A"), std::nullopt);
  const std::string handed_down = cache.handed_down();
  EXPECT_TRUE(found_by_parent(handed_down, "/tmp", {now}));
  EXPECT_FALSE(found_by_parent(handed_down, "/var", {now}));
  cache.forget_listings();
  EXPECT_NE(cache.current_directory("/tmp"), nullptr);
  struct stat tmp;
  ASSERT_EQ(::stat("/tmp", &tmp), 0);
  cache.forget_changes_in(tmp);  // the working directory itself: not on the way
  EXPECT_NE(cache.current_directory("/tmp"), nullptr);
  cache.forget_changes_in(root);
  EXPECT_EQ(cache.current_directory("/tmp"), nullptr);

  DirectoryStamp changed = now;
  changed.times.changed.tv_nsec ^= 1;
  EXPECT_FALSE(found_by_parent(handed_down, "/tmp", {changed}));
  keep(changed);
  EXPECT_EQ(cache.current_directory("/tmp"), nullptr);
  EXPECT_EQ(cache.below_current_directory("TMP\\A"), std::nullopt);

  DirectoryStamp recent = now;
  ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &recent.times.modified), 0);
  keep(recent);
  EXPECT_EQ(cache.handed_down(), "");

  // A directory on the way that changed just now, as it really is: its
  // times cannot tell a change made within the same tick.
  const TestDirectory fresh;
  const std::string below = (fresh.root() / "x").string();
  ASSERT_TRUE(std::filesystem::create_directory(below));
  const std::optional<std::vector<DirectoryStamp>> stamps = stamps_on_the_way(below);
  ASSERT_TRUE(stamps);
  cache.keep_current_directory(below, "X", *stamps);
  EXPECT_EQ(cache.current_directory(below), nullptr);
  EXPECT_EQ(cache.handed_down(), "");
}

}  // namespace
}  // namespace sashirok::posix

// Lookups through the host's file services, where the cache stands between
// them and the directories: the answers of a fresh listing, whatever the
// directory's size and age.
namespace sashirok::posix {
namespace {

namespace fs = std::filesystem;

void settle() {
  // Past the tick of the file system's clock after the last change, so that
  // listings are kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

class NameLookupTest : public ::testing::Test {
 protected:
  // `entries` in directory `dir`, with `fillers` other files beside them.
  void make(const std::string& dir, const std::vector<std::string>& entries, int fillers) {
    fs::create_directories(world_.root() / dir);
    for (const std::string& entry : entries) world_.make_file(dir + "/" + entry, "");
    for (int i = 0; i < fillers; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/f%05d.dat", i);
      world_.make_file(dir + name, "");
    }
  }
  std::string root() const { return world_.root().string(); }

  TestDirectory world_;
};

// Each name is looked up as any entry (a directory, a program) and as a
// file, which only an entry named as its form itself can be: neither answer
// may stand for the other's, however it was kept.
TEST_F(NameLookupTest, HardCasesAnswerAsAFreshListingWouldInDirectoriesOfAnySizeAndAge) {
  struct Case {
    std::vector<std::string> entries;
    std::string name;     // looked up in the case's directory
    std::string entry;    // what it finds as any entry; empty: none
    std::string file;     // what it finds as a file; empty: none
    std::string created;  // where there is none, the new file's name
  };
  const std::string kifu1 =
      "\x8A\xFB\x95\x88"
      "1.kif";  // 棋譜1.kif in Shift-JIS
  const std::vector<Case> cases = {
      // Two entries of one form: the exact one, else the first in byte order.
      {{"Game1.kif", "game1.kif"}, "game1.kif", "Game1.kif", "Game1.kif", ""},
      {{"Game1.kif", "game1.kif", "GAME1.KIF"}, "game1.kif", "GAME1.KIF", "GAME1.KIF", ""},
      {{"game1.kifu"}, "game1.kif", "game1.kifu", "", "GAME1.KIF"},
      {{"game1.kifu", "game1.kif"}, "game1.kif", "game1.kif", "game1.kif", ""},
      {{"x.K", "X.k"}, "x.k", "X.k", "X.k", ""},
      // A longer name first in byte order, a file's own name after it.
      {{"G.txtold", "g.txt"}, "g.txt", "G.txtold", "g.txt", ""},
      {{"game1.ki2backup", "GAME1.KI2~"}, "game1.ki2", "GAME1.KI2~", "", "GAME1.KI2"},
      {{"Documents"}, "documents", "Documents", "", "DOCUMENT.S"},
      // Non-ASCII names, and the one ASCII form a non-ASCII name can have.
      {{"棋譜1.kif"}, kifu1, "棋譜1.kif", "棋譜1.kif", ""},
      {{"a\xE2\x80\xBE"}, "a~", "a\xE2\x80\xBE", "a\xE2\x80\xBE", ""},  // a‾
      {{"棋譜1.kifu"}, kifu1, "棋譜1.kifu", "", "棋譜1.KIF"},
      // A trailing dot; the ninth byte.
      {{"abc."}, "abc", "abc.", "", "ABC"},
      {{"Abc.", "abc"}, "abc", "Abc.", "abc", ""},
      {{"abcdefghi"}, "abcdefghi", "abcdefghi", "", "ABCDEFGH.I"},
      {{"ABCDEFGHI", "abcdefgh.i"}, "abcdefgh.i", "ABCDEFGHI", "abcdefgh.i", ""},
      // None: the new file takes the upper-case form.
      {{"other.kif", "game1.kif.bak"}, "game1.kif", "", "", "GAME1.KIF"},
      {{"ab.c"}, "ab", "", "", "AB"},
  };
  int number = 0;
  for (const int fillers : {0, 1000}) {
    for (const bool settled : {false, true}) {
      for (const Case& c : cases) {
        const std::string dir = "c" + std::to_string(number++);
        make(dir, c.entries, fillers);
        if (settled) settle();
        const auto expected = [&](const std::string& found) {
          return root() + "/" + dir + "/" + (found.empty() ? c.created : found);
        };
        // Another name first: what its listing kept may answer for this one.
        // Then twice each way, one way first in every other directory: a
        // lookup may be answered from what an earlier one kept.
        EXPECT_EQ(host_path(dir + "\\zz"), root() + "/" + dir + "/ZZ");
        for (int time = 0; time < 4; ++time) {
          const bool as_file = (time + number) % 2 == 0;
          EXPECT_EQ(host_path(dir + "\\" + c.name, as_file ? LookFor::file : LookFor::entry),
                    expected(as_file ? c.file : c.entry))
              << c.name << (as_file ? " as a file" : " as an entry") << " among " << fillers
              << " others" << (settled ? ", settled" : "");
        }
      }
    }
  }
}

TEST_F(NameLookupTest, ADirectoryChangedBetweenTwoLookupsIsListedAnew) {
  for (const int fillers : {0, 1000}) {
    const std::string dir = fillers ? "big" : "small";
    make(dir, {}, fillers);
    settle();
    const std::string base = root() + "/" + dir + "/";
    EXPECT_EQ(host_path(dir + "/new.txt"), base + "NEW.TXT");
    world_.make_file(dir + "/New.txt", "");
    EXPECT_EQ(host_path(dir + "/new.txt"), base + "New.txt");
    settle();
    EXPECT_EQ(host_path(dir + "/new.txt"), base + "New.txt");
    world_.make_file(dir + "/Ne.txt", "");
    EXPECT_EQ(host_path(dir + "/ne.txt"), base + "Ne.txt");
    fs::rename(world_.root() / dir / "New.txt", world_.root() / dir / "new.txt");
    EXPECT_EQ(host_path(dir + "/new.txt"), base + "new.txt");
    fs::remove(world_.root() / dir / "new.txt");
    EXPECT_EQ(host_path(dir + "/new.txt"), base + "NEW.TXT");
  }
}

TEST_F(NameLookupTest, ACommandThatCreatesTheLookedUpFileIsSeenAfterIt) {
  make("big", {}, 1000);
  world_.make_file("maker", "#!/bin/sh\n: > big/new.txt\n");
  fs::permissions(world_.root() / "maker", fs::perms::owner_all);
  settle();
  PosixFileServices files;
  memory::MemoryConsole console;
  PosixProcess process(console);
  std::string resolved;
  ASSERT_EQ(platform::resolve_name("big\\new.txt", files, resolved), platform::NameStatus::ok);
  platform::Handle handle = -1;
  EXPECT_EQ(files.open(resolved, platform::Access::read, handle).error(),
            dos::Error::file_not_found);
  ASSERT_TRUE(process.execute((world_.root() / "maker").string(), "/C make\r").ran);
  ASSERT_TRUE(files.open(resolved, platform::Access::read, handle).done());
  EXPECT_TRUE(files.close(handle).done());
}

}  // namespace
}  // namespace sashirok::posix
