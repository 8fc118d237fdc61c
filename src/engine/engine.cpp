#include "engine/engine.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <utility>

#include "conversion/conversion_run.h"
#include "helpers/command_line.h"
#include "helpers/tool_files.h"
#include "helpers/tool_run.h"
#include "platform/dos_names.h"
#include "platform/memory/memory_platform.h"

namespace sashirok::engine {

namespace {

// The settings keys, each followed by the world's own directory.
constexpr std::string_view kSettings =
    "QZSYSTEMDIR\x81\x46./\r\n"  // QZSYSTEMDIR：./
    "QZ\x82\x51\x8A\xFB\x95\x88"
    "DIR\x81\x46./\r\n"  // QZ２棋譜DIR：./
    "KI2\x8A\xFB\x95\x88"
    "DIR \x81\x46./\r\n";  // KI2棋譜DIR ：./

// The world's working directory on drive C:, its settings file and its host
// tool, as resolved names.
constexpr std::string_view kWorldDirectory = "W";
constexpr std::string_view kWorldPath = "C:\\W";
constexpr std::string_view kSettingsPath = "C:\\W\\SASHIROK.ENV";
constexpr std::string_view kToolPath = "C:\\W\\FUMENOUT";
// The command processor that COMSPEC names: only a name, as the world's
// command processor is a function.
constexpr std::string_view kComspec = "COMSPEC=C:\\COMMAND";
// What the user types: the record's name and RETURN.
constexpr std::string_view kTyped = "BATCHREC\r";
constexpr char kTailEnd = '\x0D';

constexpr std::string_view kExtensions[] = {".kif", ".kifu", ".csa"};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The world's files as the host tool sees them: paths in the host's way, "."
// for the working directory, "./NAME" inside it and "/DIR/NAME" elsewhere,
// each the resolved name of an entry of the drive in memory.
class WorldToolFiles final : public helpers::ToolFiles {
 public:
  explicit WorldToolFiles(memory::MemoryFileServices& files) : files_(files) {}

  std::optional<std::string> host_path_of(std::string_view name) override {
    std::string resolved;
    if (platform::resolve_name(name, files_, resolved) != platform::NameStatus::ok ||
        !resolved.starts_with("C:\\"))
      return std::nullopt;
    std::string path;
    if (resolved == kWorldPath) return ".";
    if (resolved.starts_with(std::string(kWorldPath) + "\\"))
      path = "./" + resolved.substr(kWorldPath.size() + 1);
    else
      path = "/" + resolved.substr(3);
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }
  bool is_directory(const std::string& path) override {
    const std::string key = key_of(path);
    return files_.exists(key) && !files_.file_bytes(key);
  }
  bool is_regular_file(const std::string& path) override {
    return files_.file_bytes(key_of(path)) != nullptr;
  }
  int list_directory(const std::string& path, const std::vector<std::string>& forms,
                     std::vector<helpers::FormedEntry>& entries) override {
    entries.clear();
    if (!is_directory(path)) return ENOENT;
    for (std::string& name : files_.entry_names(key_of(path))) {
      std::optional<std::string> form = helpers::dos_form_of_entry(name);
      if (!form || std::find(forms.begin(), forms.end(), *form) == forms.end()) continue;
      const bool system_file = platform::is_dos_name(name);
      entries.push_back({std::move(name), std::move(*form), system_file});
    }
    return 0;
  }
  int read_file(const std::string& path, std::size_t limit, std::string& bytes) override {
    const std::string* contents = files_.file_bytes(key_of(path));
    if (!contents) return is_directory(path) ? EISDIR : ENOENT;
    if (contents->size() > limit) return EFBIG;
    bytes = *contents;
    return 0;
  }
  int replace_file(const std::string& path, std::string_view bytes) override {
    if (is_directory(path)) return EISDIR;
    files_.put_file(key_of(path), std::string(bytes));
    return 0;
  }
  int remove_file(const std::string& path) override {
    if (is_directory(path)) return EISDIR;
    const std::string key = key_of(path);
    if (files_.exists(key)) files_.remove(key);
    return 0;
  }

  // The resolved name of a path of the host tool's.
  static std::string key_of(std::string_view path) {
    std::string key;
    if (path == ".") return std::string(kWorldPath);
    if (path.starts_with("./")) {
      key = std::string(kWorldPath) + "\\" + std::string(path.substr(2));
    } else {
      key = "C:\\" + std::string(path.substr(path.starts_with("/") ? 1 : 0));
    }
    for (char& c : key)
      if (c == '/') c = '\\';
    return key;
  }

 private:
  memory::MemoryFileServices& files_;
};

// The bundled command processor in the world: the same line rule as the
// program, with the world's part in place of the host's. Its one program is
// the host tool beside the settings file.
class WorldCommands {
 public:
  WorldCommands(memory::MemoryFileServices& files, std::string& errors)
      : files_(files), tool_files_(files), errors_(errors) {}

  platform::ExecResult operator()(std::string_view, std::string_view tail) {
    if (!tail.empty() && tail.back() == kTailEnd) tail.remove_suffix(1);
    const helpers::CommandLine line = helpers::parse_command_line(tail);
    switch (line.kind) {
      case helpers::CommandLine::Kind::nothing:
        break;
      case helpers::CommandLine::Kind::wrong_use:
        say(helpers::CommandMessage::usage);
        break;
      case helpers::CommandLine::Kind::delete_file:
        delete_file(line.name);
        break;
      case helpers::CommandLine::Kind::run_program:
        if (is_host_tool(line.name))
          errors_ += helpers::run_tool_program(line.words, line.tail, tool_files_).errors;
        else
          say(helpers::CommandMessage::bad_command);
        break;
    }
    return platform::ExecResult::done();
  }

 private:
  void say(helpers::CommandMessage message) {
    errors_ += helpers::command_message(message);
    errors_ += '\n';
  }

  // As the program deletes a file: the one named by its own 8.3 name, never
  // a directory, never a read-only file.
  void delete_file(std::string_view name) {
    if (name.empty()) return say(helpers::CommandMessage::parameter_missing);
    std::string resolved;
    if (platform::resolve_name(name, files_, resolved) != platform::NameStatus::ok ||
        !files_.file_bytes(resolved))
      return say(helpers::CommandMessage::file_not_found);
    if (files_.is_read_only(resolved)) return say(helpers::CommandMessage::access_denied);
    files_.remove(resolved);
  }

  bool is_host_tool(std::string_view name) {
    std::string resolved;
    return platform::resolve_name(name, files_, resolved) == platform::NameStatus::ok &&
           resolved == kToolPath;
  }

  memory::MemoryFileServices& files_;
  WorldToolFiles tool_files_;
  std::string& errors_;
};

}  // namespace

std::string_view world_settings() { return kSettings; }

std::optional<RecordFormat> format_of_extension(std::string_view extension) {
  for (std::size_t i = 0; i < std::size(kExtensions); ++i) {
    if (extension.size() != kExtensions[i].size()) continue;
    bool same = true;
    for (std::size_t at = 0; at < extension.size() && same; ++at)
      same = lower(extension[at]) == kExtensions[i][at];
    if (same) return static_cast<RecordFormat>(i);
  }
  return std::nullopt;
}

std::string_view extension_of(RecordFormat format) {
  return kExtensions[static_cast<std::size_t>(format)];
}

Conversion convert(std::string_view record, RecordFormat format) {
  memory::MemoryPlatform world;
  world.files.set_current_directory('C', std::string(kWorldDirectory));
  world.files.put_file(kSettingsPath, std::string(kSettings));
  world.files.put_file(std::string(kWorldPath) + "\\" + std::string(kRecordStem) +
                           std::string(extension_of(format)),
                       std::string(record));
  world.process.set_console(platform::StandardStream::input, false);
  world.process.set_console(platform::StandardStream::output, false);
  world.process.set_standard_input(std::string(kTyped));
  world.process.set_environment({std::string(kComspec)});
  Conversion conversion;
  world.process.set_command_processor(WorldCommands(world.files, conversion.tool_text));

  ProcessEnd end = supervise(world.platform(), conversion_run);
  conversion.report = world.process.standard_output();
  conversion.failures = std::move(end.failures);
  conversion.ki2 = world.files.contents(std::string(kWorldPath) + "\\" + std::string(kWorldKi2));
  conversion.converted = conversion.failures.empty() && conversion.report.empty() && conversion.ki2;
  return conversion;
}

}  // namespace sashirok::engine
