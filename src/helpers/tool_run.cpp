#include "helpers/tool_run.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

#include "encoding/shift_jis.h"
#include "platform/dos_names.h"
#include "platform/host_text.h"
#include "platform/shown_text.h"
#include "record/csa_reader.h"
#include "record/kif_reader.h"
#include "record/listing_writer.h"
#include "record/text_kit.h"

namespace sashirok::helpers {

using record::Listing;
using record::MalformedRecord;
using record::Position;
using record::Record;

namespace {

enum class Format { kif, kifu, csa };  // in the order they are looked for

struct FoundRecord {
  std::string path;
  Format format;
};

// A record path cut after its last separator: the directory, as the old
// system names it ("C:\REC\", "rec/" or empty), and the record name.
struct RecordPlace {
  std::string directory;
  std::string name;
};

RecordPlace place_of(std::string_view record_path) {
  std::size_t name_at = record_path.size() >= 2 && record_path[1] == ':' ? 2 : 0;
  for (std::size_t at = 0; at < record_path.size(); ++at) {
    const auto byte = static_cast<unsigned char>(record_path[at]);
    if (shift_jis::is_lead_byte(byte))
      ++at;
    else if (byte == '\\' || byte == '/')
      name_at = at + 1;
  }
  return {std::string(record_path.substr(0, name_at)), std::string(record_path.substr(name_at))};
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return out;
}

std::optional<Format> format_of_extension(std::string_view host_name) {
  const std::size_t dot = host_name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string extension = lower(host_name.substr(dot));
  for (std::size_t i = 0; i < std::size(kRecordExtensions); ++i)
    if (extension == kRecordExtensions[i]) return static_cast<Format>(i);
  return std::nullopt;
}

// What the record held that its KI2 record cannot: the KI2 record has the
// two names and the moves, and a reader takes it for an even game.
std::vector<std::string> untold_parts(const Record& record) {
  std::vector<std::string> warnings;
  if (record.handicap)
    warnings.push_back(
        (record.handicap->empty() ? std::string("駒落ち") : "手合割「" + *record.handicap + "」") +
        "は KI2 棋譜に書けません（KI2 棋譜は平手の対局として読まれます）");
  else if (!(record.start == Position::standard()))
    warnings.push_back(
        "平手以外の開始局面（盤面図や CSA の局面）は KI2 棋譜に書けません（KI2 "
        "棋譜は平手の初形から読まれます）");
  if (record.variations) warnings.push_back("変化は KI2 棋譜に書けません（本譜だけを書きます）");
  if (record.comments) warnings.push_back("コメントは KI2 棋譜に書けません（省きます）");
  return warnings;
}

}  // namespace

ToolRun run_tool(std::string_view record_path, ToolFiles& files) {
  ToolRun result;
  // A byte that is no Shift-JIS character is shown as itself, escaped, not
  // as the replacement character.
  const std::string shown_path = platform::sjis_to_utf8(platform::shown_sjis(record_path));
  auto fail = [&](std::string message) {
    result.status = ToolStatus::failed;
    result.messages.push_back(std::move(message));
    return result;
  };

  const RecordPlace place = place_of(record_path);
  // A device (on Windows CON, AUX, COM1, ...) is never opened, whichever
  // component of the path names it: a serial port would be waited on for
  // ever, the console read from.
  const std::string_view without_drive =
      std::string_view(record_path)
          .substr(record_path.size() >= 2 && record_path[1] == ':' ? 2 : 0);
  for (const std::string_view component : platform::split_components(without_drive)) {
    if (!files.is_device_name(component)) continue;
    return fail("「" + platform::sjis_to_utf8(platform::shown_sjis(component)) +
                "」はデバイスの名前なので開きません（CON、PRN、AUX、NUL、COM1、LPT1 などは"
                "ファイルではありません）: " +
                shown_path);
  }
  const std::optional<std::string> directory = files.host_path_of(place.directory + ".");
  if (!directory || !files.is_directory(*directory))
    return fail("棋譜のディレクトリが見つかりません: " + shown_path);
  // Only the entries this run can use are kept: those of the listing's form
  // and those of a record's form.
  const std::optional<std::string> name_form = platform::dos_component(place.name);
  const std::optional<std::string> listing_form =
      platform::dos_component(place.name + std::string(kListingExtension));
  std::vector<std::string> forms;
  if (listing_form) forms.push_back(*listing_form);
  if (name_form)
    for (const std::string_view extension : kRecordExtensions)
      if (std::optional<std::string> form =
              platform::dos_component(*name_form + std::string(extension)))
        forms.push_back(std::move(*form));
  std::vector<FormedEntry> entries;
  if (const int error = files.list_directory(*directory, forms, entries); error != 0)
    return fail("棋譜のディレクトリを読めません: " + *directory + ": " + error_text(error));
  std::sort(entries.begin(), entries.end(),
            [](const FormedEntry& a, const FormedEntry& b) { return a.name < b.name; });

  // A name that no 8.3 form holds cannot have a listing the conversion run
  // could open, so there is nothing to remove for it.
  const std::string shown_name = platform::sjis_to_utf8(platform::shown_sjis(place.name));
  if (place.name.empty()) return fail("棋譜の名前がありません: " + shown_path);
  if (!name_form) return fail("棋譜の名前に使えない文字があります: " + shown_path);
  // Longer than 8 bytes, a dot inside, or one at the end ("game.").
  if (const std::size_t dot = name_form->find('.'); dot != std::string::npos || !listing_form)
    return fail(
        "棋譜の名前「" + shown_name +
        "」は 8.3 形式に収まりません（名前は 8 バイトまで、点なし）: 古いシステムの規則では「" +
        platform::sjis_to_utf8(platform::shown_sjis(name_form->substr(0, dot))) +
        "」で探すことになり、別の棋譜と取り違えかねないので読みません。名前を短くするか、"
        "sashirok-batch で変換してください");

  // Before anything else, every entry the conversion run could open as this
  // listing goes, so that whatever ends this run, it never converts an old one.
  // A longer name that merely cuts down to the listing's (g.txtold) is a
  // user's file: the run never opens it, and it stays.
  for (const FormedEntry& entry : entries) {
    if (entry.form != *listing_form || !entry.system_file) continue;
    if (const int error = files.remove_file(files.join(*directory, entry.name)); error != 0)
      return fail("古い一覧を消せません: " + files.join(*directory, entry.name) + ": " +
                  error_text(error));
  }

  // The record: the record name, case aside, and a record's extension; by
  // extension in the order looked for; of one extension, the entry named as
  // the path names it, else the first in byte order.
  std::optional<FoundRecord> record;
  int best_rank = 0;
  for (const FormedEntry& entry : entries) {
    const std::optional<Format> format = format_of_extension(entry.name);
    if (!format) continue;
    const std::optional<std::string> sjis = platform::utf8_to_sjis(entry.name);
    const std::string_view extension = kRecordExtensions[static_cast<int>(*format)];
    if (!sjis || sjis->size() <= extension.size() ||
        platform::upper_case(sjis->substr(0, sjis->size() - extension.size())) != *name_form)
      continue;
    const std::string path = files.join(*directory, entry.name);
    if (!files.is_regular_file(path)) continue;
    const bool exact = *sjis == place.name + std::string(extension);
    const int rank = static_cast<int>(*format) * 2 + (exact ? 0 : 1);
    if (!record || rank < best_rank) {
      record = FoundRecord{path, *format};
      best_rank = rank;
    }
  }
  if (!record) return fail("棋譜が見つかりません: " + shown_path + " (.kif .kifu .csa)");

  std::string bytes;
  if (const int error = files.read_file(record->path, kRecordSizeLimit, bytes); error != 0)
    return fail("棋譜を読めません: " + record->path + ": " + error_text(error));
  Listing listing;
  Record game;
  try {
    const std::string text = record::record_text(bytes, record->format == Format::kifu);
    game = record->format == Format::csa ? record::read_csa(text) : record::read_kif(text);
    listing = record::make_listing(game);
  } catch (const MalformedRecord& malformed) {
    const std::string where =
        malformed.line() > 0 ? ":" + std::to_string(malformed.line()) + "行目" : std::string();
    return fail("棋譜の誤り: " + record->path + where + ": " + malformed.message());
  }
  std::vector<std::string> warnings = untold_parts(game);
  warnings.insert(warnings.end(), game.warnings.begin(), game.warnings.end());
  warnings.insert(warnings.end(), listing.warnings.begin(), listing.warnings.end());
  for (std::string& warning : warnings)
    result.messages.push_back("警告: " + record->path + ": " + std::move(warning));

  const std::string listing_path = files.join(*directory, platform::sjis_to_utf8(*listing_form));
  if (const int error = files.replace_file(listing_path, listing.bytes); error != 0)
    return fail("一覧を書けません: " + listing_path + ": " + error_text(error));
  return result;
}

const std::string_view kToolUsage =
    "使い方: fumenout 棋譜のパス(拡張子なし)\n"
    "  パス.kif、パス.kifu、パス.csa の順に棋譜を探して読み、一覧をパス.txt に書きます。\n"
    "  fumenout --help    この説明\n"
    "  fumenout --version 版";

std::string tool_line(std::string_view text, bool named) {
  return record::to_shift_jis((named ? "fumenout: " : "") + std::string(text) + "\n");
}

namespace {

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

}  // namespace

std::string record_path_of(const std::vector<std::string>& arguments,
                           const std::optional<std::string>& tail) {
  if (tail && !tail->empty() && (*tail)[0] == ' ' && words_of(*tail) == arguments)
    return tail->substr(1);
  std::string path = arguments.front();
  for (std::size_t i = 1; i < arguments.size(); ++i) path.append(" ").append(arguments[i]);
  return path;
}

ToolEnd run_tool_program(const std::vector<std::string>& arguments,
                         const std::optional<std::string>& tail, ToolFiles& files) {
  ToolEnd end;
  auto tell = [&](std::string_view message) {
    end.errors += tool_line(platform::shown_utf8(message));
  };
  if (arguments.empty()) {
    end.errors = tool_line(kToolUsage);
    end.status = 2;
    return end;
  }
  end.status = 1;
  try {
    const ToolRun run = run_tool(record_path_of(arguments, tail), files);
    for (const std::string& message : run.messages) tell(message);
    if (run.status == ToolStatus::converted) end.status = 0;
  } catch (const std::exception& failure) {
    // The old listing went first and a new one only ever appears whole, so
    // the conversion run finds none.
    tell(std::string("一覧を書けませんでした（内部の誤り: ") + failure.what() + "）");
  } catch (...) {
    tell("一覧を書けませんでした（内部の誤り）");
  }
  return end;
}

}  // namespace sashirok::helpers
