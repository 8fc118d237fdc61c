#include "platform/dos_names.h"

#include <gtest/gtest.h>

namespace sashirok::platform {
namespace {

// Drive C: with current directory \WORK\SUB; drive A: whose directory
// cannot be read. Only the name services are answered.
class NameOnlyFiles : public FileServices {
 public:
  FileResult open(std::string_view, Access, Handle&) override { return none(); }
  FileResult create(std::string_view, Handle&) override { return none(); }
  FileResult read(Handle, char*, std::size_t, std::size_t&) override { return none(); }
  FileResult write(Handle, const char*, std::size_t, std::size_t&) override { return none(); }
  FileResult close(Handle) override { return none(); }
  dos::Error extended_error() override { return dos::Error::none; }
  char current_drive() override { return 'C'; }
  FileResult current_directory(char drive, std::string& directory) override {
    if (drive == 'C') {
      directory = "WORK\\SUB";
      return FileResult::ok();
    }
    if (drive == 'B') {
      directory.clear();
      return FileResult::ok();
    }
    return FileResult::refusal(dos::Error::invalid_drive);
  }

 private:
  static FileResult none() { return FileResult::refusal(dos::Error::invalid_function); }
};

struct Case {
  const char* name;
  NameStatus status;
  const char* resolved;
};

const Case kCases[] = {
    // Drive letters and the current directory.
    {"g123.txt", NameStatus::ok, "C:\\WORK\\SUB\\G123.TXT"},
    {"c:g123.txt", NameStatus::ok, "C:\\WORK\\SUB\\G123.TXT"},
    {"b:g123.txt", NameStatus::ok, "B:\\G123.TXT"},
    {"a:\\rec\\g123.txt", NameStatus::ok, "A:\\REC\\G123.TXT"},
    {"a:g123.txt", NameStatus::no_current_directory, ""},
    {"/tmp/rec/g.txt", NameStatus::ok, "C:\\TMP\\REC\\G.TXT"},
    {"rec/g.txt", NameStatus::ok, "C:\\WORK\\SUB\\REC\\G.TXT"},
    {"C:\\", NameStatus::ok, "C:\\"},
    {"\\rec\\\\g.txt", NameStatus::ok, "C:\\REC\\G.TXT"},
    // "." and "..".
    {".\\g.txt", NameStatus::ok, "C:\\WORK\\SUB\\G.TXT"},
    {"..\\g.txt", NameStatus::ok, "C:\\WORK\\G.TXT"},
    {"..\\..\\g.txt", NameStatus::ok, "C:\\G.TXT"},
    {"..\\..\\..\\g.txt", NameStatus::bad_name, ""},
    {"\\..\\g.txt", NameStatus::bad_name, ""},
    {"\\rec\\.hidden", NameStatus::bad_name, ""},
    {"\\rec\\...\\g.txt", NameStatus::bad_name, ""},
    {"\\.txt", NameStatus::bad_name, ""},
    // 8.3 components.
    {"\\abcdefgh.txt", NameStatus::ok, "C:\\ABCDEFGH.TXT"},
    {"\\abcdefghij", NameStatus::ok, "C:\\ABCDEFGH.IJ"},
    {"\\abcdefghijklmn", NameStatus::ok, "C:\\ABCDEFGH.IJK"},
    {"\\abc.defg", NameStatus::ok, "C:\\ABC.DEF"},
    {"\\abc.", NameStatus::ok, "C:\\ABC"},
    {"\\abcdefghi.txt", NameStatus::bad_name, ""},
    {"\\a.b.txt", NameStatus::bad_name, ""},
    {"\\abcdefghijklm.txt", NameStatus::bad_name, ""},
    {"\\longdirectory\\g.txt", NameStatus::ok, "C:\\LONGDIRE.CTO\\G.TXT"},
    // Forbidden bytes.
    {"\\a*.txt", NameStatus::bad_name, ""},
    {"\\a?.txt", NameStatus::bad_name, ""},
    {"\\a\".txt", NameStatus::bad_name, ""},
    {"\\a+.txt", NameStatus::bad_name, ""},
    {"\\a,b.txt", NameStatus::bad_name, ""},
    {"\\a:b.txt", NameStatus::bad_name, ""},
    {"\\a;b.txt", NameStatus::bad_name, ""},
    {"\\a<b.txt", NameStatus::bad_name, ""},
    {"\\a=b.txt", NameStatus::bad_name, ""},
    {"\\a>b.txt", NameStatus::bad_name, ""},
    {"\\a[b.txt", NameStatus::bad_name, ""},
    {"\\a]b.txt", NameStatus::bad_name, ""},
    {"\\a|b.txt", NameStatus::bad_name, ""},
    {"\\a\x01" "b.txt", NameStatus::bad_name, ""},
    {"\\a\x1f" "b.txt", NameStatus::bad_name, ""},
    {"\\a b.txt", NameStatus::ok, "C:\\A B.TXT"},
    // Double-byte characters: second bytes 0x5C (\), 0x61 (a), 0x7C (|) and
    // 0x5B ([) are neither separators, letters nor forbidden.
    {"\\\x95\x5C" "a.txt", NameStatus::ok, "C:\\\x95\x5C" "A.TXT"},
    {"\\\x83\x61.txt", NameStatus::ok, "C:\\\x83\x61.TXT"},
    {"\\\x83\x7C\x83\x5B.txt", NameStatus::ok, "C:\\\x83\x7C\x83\x5B.TXT"},
    // A double-byte character that would cross the 8th byte starts the
    // extension; one that would cross the 3rd extension byte is dropped.
    {"\\abcdefg\x8A\xFB", NameStatus::ok, "C:\\ABCDEFG.\x8A\xFB"},
    {"\\ab.c\x8A\xFB", NameStatus::ok, "C:\\AB.C\x8A\xFB"},
    {"\\ab.cd\x8A\xFB", NameStatus::ok, "C:\\AB.CD"},
    {"\\ab.cd\x8A\xFB" "e", NameStatus::ok, "C:\\AB.CD"},
};

TEST(ResolveName, FollowsTheOldFileSystemRules) {
  NameOnlyFiles files;
  for (const Case& c : kCases) {
    std::string resolved;
    EXPECT_EQ(resolve_name(c.name, files, resolved), c.status) << c.name;
    if (c.status == NameStatus::ok) {
      EXPECT_EQ(resolved, c.resolved) << c.name;
    }
  }
}

TEST(ResolveName, LimitsTheResolvedNameTo129Bytes) {
  NameOnlyFiles files;
  // "B:\" and 13 components of "ABCDEFGH\" make 3 + 13 * 9 = 120 bytes.
  std::string name = "b:";
  for (int i = 0; i < 13; ++i) name += "\\abcdefgh";
  name += "\\";
  std::string resolved;
  ASSERT_EQ(resolve_name(name + "abcde.fgh", files, resolved), NameStatus::ok);
  EXPECT_EQ(resolved.size(), 129u);
  EXPECT_EQ(resolve_name(name + "abcdef.ghi", files, resolved), NameStatus::bad_name);
}

// A host entry is one of the system's files only under a name that is
// already its own form, case aside; a longer name that cuts down to the
// form is not.
TEST(DosName, IsANameThatIsItsOwnFormCaseAside) {
  const struct {
    const char* name;
    bool is_dos_name;
  } cases[] = {
      {"GAME1.KI2", true},
      {"game1.ki2", true},
      {"Game1.Ki2", true},
      {"sashirok.env", true},
      {"a b.c d", true},
      {"REC", true},
      {"game1.ki2backup", false},  // cuts down to GAME1.KI2
      {"GAME1.KI2~", false},
      {"game1.ki2.old", false},  // two dots: no form at all
      {"sashirok.envx", false},
      {"g.txtold", false},
      {"Documents", false},  // DOCUMENT.S: reached as a directory only
      {"abcdefghi", false},  // the ninth byte starts the extension
      {"game1.", false},     // the trailing dot is dropped
      {".hidden", false},
      {"", false},
      // Double-byte characters stay as they are: the second byte of Ｂ and of
      // ヂ (82 61, 83 61) is no letter "a" to fold.
      {"\x8A\xFB\x95\x88.kif", true},
      {"\x82\x61\x83\x61.txt", true},
      {"abcdefg\x8A\xFB", false},  // crosses the 8th byte: ABCDEFG.棋
      {"ab.cd\x8A\xFB", false},    // crosses the 3rd extension byte: dropped
  };
  for (const auto& c : cases) EXPECT_EQ(is_dos_name(c.name), c.is_dos_name) << c.name;
  EXPECT_EQ(upper_case("ga\x82\x61"), "GA\x82\x61");
}

// A host of a few entries for the walk: "/" holds directory DIR, which holds
// file FILE.TXT; BAD cannot be searched; DEV stops the walk as a host's
// device would.
struct WalkedLocation {
  enum class Status { found, missing, no_path, failed, stopped };
  Status status = Status::no_path;
  std::string path;
  int error = 0;
};

WalkedLocation walked(std::string_view rest) {
  using Status = WalkedLocation::Status;
  WalkedLocation location{Status::found, "/"};
  walk_components(
      rest, location,
      [](const std::string& directory, std::string_view component, bool) -> WalkedLocation {
        const std::string path = directory + std::string(component) + "/";
        if (component == "DEV") return {Status::stopped, "device", 0};
        if (component == "BAD") return {Status::failed, "bad", 13};
        if ((directory == "/" && component == "DIR") ||
            (directory == "/DIR/" && component == "FILE.TXT"))
          return {Status::found, path};
        return {Status::missing, path};
      });
  return location;
}

TEST(WalkComponents, FollowsEachComponentAndStopsAtTheFirstThatLeadsNowhere) {
  using Status = WalkedLocation::Status;
  const struct {
    std::string_view rest;
    Status status;
    std::string_view path;
    int error;
  } cases[] = {
      {"DIR\\FILE.TXT", Status::found, "/DIR/FILE.TXT/", 0},
      {"DIR\\NEW.TXT", Status::missing, "/DIR/NEW.TXT/", 0},  // where a new file goes
      {"NONE\\FILE.TXT", Status::no_path, "", 0},             // a missing directory on the way
      {"BAD\\FILE.TXT", Status::failed, "", 13},
      {"DIR\\DEV\\FILE.TXT", Status::stopped, "", 0},
      {"DIR\\.HIDDEN", Status::no_path, "", 0},  // no resolved name has such a component
  };
  for (const auto& c : cases) {
    const WalkedLocation location = walked(c.rest);
    EXPECT_EQ(location.status, c.status) << c.rest;
    EXPECT_EQ(location.path, c.path) << c.rest;
    EXPECT_EQ(location.error, c.error) << c.rest;
  }
}

}  // namespace
}  // namespace sashirok::platform
