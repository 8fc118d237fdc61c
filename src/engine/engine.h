#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "supervision/supervisor.h"

// One record's conversion in one process: the system's own run (supervisor,
// conversion run, listing filter, their string space and channels) over a
// world in memory, with the bundled command processor's line rule and the
// host tool's run, as the separate programs carry it out in a world of their
// own on the host. Nothing of the host is touched.
namespace sashirok::engine {

// The world every conversion of one record runs in, in memory or on the
// host: a working directory whose settings file names that directory for all
// three settings, the host tool there, the record under the stem below, and
// in the end the KI2 record. The name is what the user "types".
inline constexpr std::string_view kRecordStem = "BATCHREC";
inline constexpr std::string_view kWorldKi2 = "BATCHREC.KI2";
// The settings file's bytes (Shift-JIS, CR LF).
std::string_view world_settings();

enum class RecordFormat { kif, kifu, csa };
// The format of a record's extension (".kif", ".KIFU", ".csa"; any case).
std::optional<RecordFormat> format_of_extension(std::string_view extension);
// The extension a record of that format takes in the world.
std::string_view extension_of(RecordFormat format);

// What one conversion came to.
struct Conversion {
  // The run ended normally with the KI2 record written: no report.
  bool converted = false;
  // The KI2 record as the run left it, also after a failure (the lines
  // written before it); nothing when the run made none.
  std::optional<std::string> ki2;
  // The system's standard output: its failure reports, as the program
  // writes them (Shift-JIS, CR LF); empty after the normal end.
  std::string report;
  // Each report's error number and step, in order.
  std::vector<ProcessEnd::Reported> failures;
  // What the command processor and the host tool wrote on standard error, a
  // line each, in Shift-JIS, before a host would put it into the terminal's
  // character set.
  std::string tool_text;
};

// Converts `record`, the bytes of a record of `format`. Throws nothing but
// std::bad_alloc.
Conversion convert(std::string_view record, RecordFormat format);

}  // namespace sashirok::engine
