/*
 * Runs one conversion from record to listing. run_tool finds the record by its extensions, reads
 * its bytes, decodes and parses them by format, and writes the listing beside it. Failures it
 * detects on the way go through one local function that removes an old listing, so a stale one is
 * not taken for the new result.
 */
#include "tool_run.h"

#include <algorithm>

#include "csa_reader.h"
#include "host_files.h"
#include "kif_reader.h"
#include "listing_writer.h"
#include "platform/posix/terminal_text.h"
#include "text_kit.h"

namespace sashirok::fumenout {

namespace {

enum class Format { csa, kif, kifu };

struct FoundRecord {
  std::string path;
  Format format;
};

// Changes only the ASCII letters A to Z, so the bytes of UTF-8 characters pass unharmed whatever
// the locale.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return out;
}

// The record in the first extension found. A host entry is found by its
// old-system form, so "g123.kif" also finds "G123.KIFU" (both G123.KIF); the
// extension the entry really has decides the format.
std::optional<FoundRecord> find_record(std::string_view record_path,
                                       const HostPathOf& host_path_of) {
  for (const std::string_view extension : kRecordExtensions) {
    const std::optional<std::string> path =
        host_path_of(std::string(record_path) + std::string(extension));
    if (!path || !is_regular_file(*path)) continue;
    // A dot with a slash after it belongs to a directory: "/rec.d/g" has no extension.
    // "/r/G123.KIFU" gives ".kifu", even when the search for ".kif" found it. An entry with some
    // other extension is passed over and the search goes on.
    const std::size_t dot = path->rfind('.');
    const std::string real = dot == std::string::npos || path->find('/', dot) != std::string::npos
                                 ? std::string()
                                 : lower(path->substr(dot));
    if (real == ".csa") return FoundRecord{*path, Format::csa};
    if (real == ".kif") return FoundRecord{*path, Format::kif};
    if (real == ".kifu") return FoundRecord{*path, Format::kifu};
  }
  return std::nullopt;
}

}  // namespace

ToolRun run_tool(std::string_view record_path, const HostPathOf& host_path_of) {
  ToolRun result;
  const std::string shown_path = posix::sjis_to_utf8(record_path);
  const std::optional<std::string> listing_path =
      host_path_of(std::string(record_path) + std::string(kListingExtension));
  // Only a regular file is removed, so a directory under the listing's name stays. The message is
  // added after any warnings already collected.
  auto fail = [&](std::string message) {
    if (listing_path && is_regular_file(*listing_path)) remove_file(*listing_path);
    result.status = Status::failed;
    result.messages.push_back(std::move(message));
    return result;
  };

  const std::optional<FoundRecord> record = find_record(record_path, host_path_of);
  if (!record) return fail("棋譜が見つかりません: " + shown_path + " (.kif .kifu .csa)");
  std::string bytes;
  if (const int error = read_file(record->path, kRecordSizeLimit, bytes); error != 0)
    return fail("棋譜を読めません: " + record->path + ": " + error_text(error));

  Listing listing;
  try {
    const std::string text = record_text(bytes, record->format == Format::kifu);
    listing = make_listing(record->format == Format::csa ? read_csa(text) : read_kif(text));
  } catch (const MalformedRecord& malformed) {
    // A line number of 0 or less means the fault has no line, and the place is then left out.
    const std::string where =
        malformed.line() > 0 ? ":" + std::to_string(malformed.line()) + "行目" : std::string();
    return fail("棋譜の誤り: " + record->path + where + ": " + malformed.what());
  }
  for (std::string& warning : listing.warnings)
    result.messages.push_back("警告: " + record->path + ": " + std::move(warning));

  // Tested only now, so a fault in the record is told before a name that cannot be made. It must
  // stay ahead of the dereference below.
  if (!listing_path)
    return fail("一覧の名前が作れません: " + shown_path + std::string(kListingExtension));
  if (const int error = replace_file(*listing_path, listing.bytes); error != 0)
    return fail("一覧を書けません: " + *listing_path + ": " + error_text(error));
  return result;
}

}  // namespace sashirok::fumenout
