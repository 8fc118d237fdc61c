#include "helpers/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "helpers/tool_files.h"
#include "platform/dos_names.h"

namespace sashirok::helpers {
namespace {

// One directory of files in memory, each operation on it logged, and a
// failure of one chosen operation.
class MemoryFiles : public ToolFiles {
 public:
  std::map<std::string, std::string> files;  // name in /rec: bytes
  std::string failing;                       // the operation that fails
  int error = 0;                             // and how
  std::vector<std::string> log;

  std::optional<std::string> host_path_of(std::string_view name) override {
    log.push_back("host_path_of " + std::string(name));
    if (failing == "host_path_of") return std::nullopt;
    return "/rec";
  }
  bool is_directory(const std::string& path) override {
    log.push_back("is_directory " + path);
    return path == "/rec";
  }
  bool is_regular_file(const std::string& path) override {
    log.push_back("is_regular_file " + path);
    return files.contains(name_of(path));
  }
  int list_directory(const std::string& path, const std::vector<std::string>& forms,
                     std::vector<FormedEntry>& entries) override {
    log.push_back("list_directory " + path);
    entries.clear();
    if (failing == "list_directory") return error;
    for (const auto& [name, bytes] : files) {
      const std::optional<std::string> form = dos_form_of_entry(name);
      if (form && std::find(forms.begin(), forms.end(), *form) != forms.end())
        entries.push_back({name, *form, platform::is_dos_name(name)});
    }
    return 0;
  }
  int read_file(const std::string& path, std::size_t limit, std::string& bytes) override {
    log.push_back("read_file " + path);
    if (failing == "read_file") return error;
    bytes = files.at(name_of(path));
    return bytes.size() > limit ? EFBIG : 0;
  }
  int replace_file(const std::string& path, std::string_view bytes) override {
    log.push_back("replace_file " + path);
    if (failing == "replace_file") return error;
    files[name_of(path)] = bytes;
    return 0;
  }
  int remove_file(const std::string& path) override {
    log.push_back("remove_file " + path);
    if (failing == "remove_file") return error;
    files.erase(name_of(path));
    return 0;
  }

 protected:
  static std::string name_of(const std::string& path) {
    return path.substr(path.find_last_of("/\\") + 1);
  }
};

// A world with Windows' ways: its separator, and names that are devices.
class WindowsLikeFiles : public MemoryFiles {
 public:
  std::optional<std::string> host_path_of(std::string_view name) override {
    MemoryFiles::host_path_of(name);
    return "D:\\batch\\records";
  }
  bool is_directory(const std::string& path) override {
    log.push_back("is_directory " + path);
    return true;
  }
  std::string join(const std::string& directory, std::string_view name) const override {
    return directory + "\\" + std::string(name);
  }
  bool is_device_name(std::string_view name) const override {
    return platform::upper_case(name.substr(0, name.find('.'))) == "AUX";
  }
};

constexpr char kRecord[] = "   1 ７六歩(77)\n";

TEST(ToolRun, AsksOnlyItsFilesAndRemovesTheOldListingBeforeReadingTheRecord) {
  MemoryFiles world;
  world.files = {{"g.kif", kRecord}, {"G.TXT", "an old listing"}, {"g.txtold", "the user's"}};
  const ToolRun run = run_tool("C:\\REC\\g", world);
  EXPECT_EQ(run.status, ToolStatus::converted);
  EXPECT_EQ(run.messages, std::vector<std::string>{});
  EXPECT_EQ(world.log, (std::vector<std::string>{
                           "host_path_of C:\\REC\\.", "is_directory /rec", "list_directory /rec",
                           "remove_file /rec/G.TXT", "is_regular_file /rec/g.kif",
                           "read_file /rec/g.kif", "replace_file /rec/G.TXT"}));
  EXPECT_TRUE(world.files.at("G.TXT").starts_with("\x90\xE6\x8E\xE8\x81\x46"));  // 先手：
  EXPECT_EQ(world.files.at("g.txtold"), "the user's");
}

// Whatever operation fails, the run says which and on what, in the tool's
// text for the error; once the record is looked for, no listing is left.
TEST(ToolRun, AFailingOperationIsToldAndOnceTheRecordIsLookedForNoListingIsLeft) {
  struct Case {
    std::string failing;
    int error;
    std::string message;
  } const cases[] = {
      {"host_path_of", 0, "棋譜のディレクトリが見つかりません: C:\\REC\\g"},
      {"list_directory", EACCES,
       "棋譜のディレクトリを読めません: /rec: アクセスが許可されていません"},
      {"remove_file", EROFS, "古い一覧を消せません: /rec/G.TXT: 書き込み禁止のディスクです"},
      {"read_file", EIO, "棋譜を読めません: /rec/g.kif: 入出力エラーです"},
      {"replace_file", ENOSPC, "一覧を書けません: /rec/G.TXT: ディスクに空きがありません"},
      {"replace_file", EXDEV, "一覧を書けません: /rec/G.TXT: エラー番号 " + std::to_string(EXDEV)},
  };
  for (const Case& c : cases) {
    MemoryFiles world;
    world.files = {{"g.kif", kRecord}, {"G.TXT", "an old listing"}};
    world.failing = c.failing;
    world.error = c.error;
    const ToolRun run = run_tool("C:\\REC\\g", world);
    EXPECT_EQ(run.status, ToolStatus::failed) << c.failing;
    EXPECT_EQ(run.messages, std::vector<std::string>{c.message}) << c.failing;
    // Once the directory is listed, the old listing goes first.
    if (c.failing == "read_file" || c.failing == "replace_file") {
      EXPECT_EQ(world.files, (std::map<std::string, std::string>{{"g.kif", kRecord}})) << c.failing;
    }
  }
}

// Paths in messages and operations are joined by the world's own separator.
TEST(ToolRun, JoinsPathsInTheWorldsOwnWay) {
  WindowsLikeFiles world;
  world.files = {{"BATCHREC.csa", "PI\n+\n+7776FU\n"}};
  world.failing = "replace_file";
  world.error = ENOSPC;
  const ToolRun run = run_tool("D:\\batch\\records\\BATCHREC", world);
  EXPECT_EQ(run.messages,
            std::vector<std::string>{"一覧を書けません: D:\\batch\\records\\BATCHREC.TXT: "
                                     "ディスクに空きがありません"});
  EXPECT_EQ(world.log.at(3), "is_regular_file D:\\batch\\records\\BATCHREC.csa");
}

// A device name anywhere on the record's path: refused with one message
// before anything is asked of the files.
TEST(ToolRun, OpensNothingWhereAComponentNamesADevice) {
  for (const std::string path :
       {"aux", "C:aux", "C:\\REC\\AUX", "rec/aux.kif", "C:\\aux\\g", "aux\\sub\\g"}) {
    WindowsLikeFiles world;
    world.files = {{"aux.kif", kRecord}, {"g.kif", kRecord}};
    const ToolRun run = run_tool(path, world);
    EXPECT_EQ(run.status, ToolStatus::failed) << path;
    ASSERT_EQ(run.messages.size(), 1u) << path;
    EXPECT_TRUE(run.messages[0].starts_with("「")) << run.messages[0];
    EXPECT_TRUE(run.messages[0].ends_with("ファイルではありません）: " + path)) << run.messages[0];
    EXPECT_EQ(world.log, std::vector<std::string>{}) << path;
  }
  // The same names in a world without devices are records like any other.
  MemoryFiles plain;
  plain.files = {{"aux.kif", kRecord}};
  EXPECT_EQ(run_tool("C:\\REC\\aux", plain).status, ToolStatus::converted);
}

}  // namespace
}  // namespace sashirok::helpers
