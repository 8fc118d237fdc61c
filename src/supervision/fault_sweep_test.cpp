// The fault sweep: one whole run over the machine in memory, repeated with a
// fault at each file operation in turn, for each kind of fault, once failing
// only that operation and once that one and every one after it; and repeated
// with the KI2 record's disk filling up after each interesting number of
// bytes. What each run must come to is worked out by a model of the run kept
// here, from the rules of the channels and the tables of refusals, never by
// running the system's code.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_run.h"
#include "platform/memory/memory_platform.h"
#include "run/messages.h"
#include "supervision/supervisor.h"

namespace sashirok {
namespace {

using platform::ExecResult;
using platform::FileResult;
using memory::Fault;
using memory::Op;

constexpr std::size_t kBlock = 512;

// ---- The world of the run ---------------------------------------------------

constexpr char kSettingsPath[] = "C:\\SASHIROK.ENV";
constexpr char kListingPath[] = "A:\\REC\\G123.TXT";
constexpr char kKi2Path[] = "B:\\KI2\\G123.KI2";
constexpr char kHostCommand[] = "A:\\SYS\\fumenout A:\\REC\\g123";
constexpr char kDeleteCommand[] = "del A:\\REC\\g123.txt";

// The three settings lines, literals split where a letter would run on into
// the byte escape before it.
const std::string kSettings =
    "QZSYSTEMDIR\x81\x46"
    "A:\\SYS\\\r\n"  // QZSYSTEMDIR：
    "QZ\x82\x51\x8A\xFB\x95\x88"
    "DIR\x81\x46"
    "A:\\REC\\\r\n"  // QZ２棋譜DIR：
    "KI2\x8A\xFB\x95\x88"
    "DIR \x81\x46"
    "B:\\KI2\\\r\n";  // KI2棋譜DIR ：

// One line of the listing and the KI2 line it yields, if any.
struct ListingLine {
  std::string bytes;  // CR LF included
  std::optional<std::string> ki2_line;
  Step step = Step::write_move_line;
};

std::vector<ListingLine> listing_lines() {
  const std::string black = "\x81\xA3", white = "\x81\xA4";  // ▲ ▽
  const std::string moves[] = {
      "\x82\x56\x98\x5A\x95\xE0",          // ７六歩
      "\x82\x52\x8E\x6C\x95\xE0",          // ３四歩
      "\x82\x51\x93\xF1\x8A\x70\x90\xAC",  // ２二角成
      "\x93\xAF\x81\x40\x8B\xE2",          // 同　銀
  };
  std::vector<ListingLine> lines;
  const std::string sente = "\x90\xE6\x8E\xE8\x81\x46\x8E\x52\x93\x63";  // 先手：山田
  const std::string gote = "\x8C\xE3\x8E\xE8\x81\x46\x8D\xB2\x93\xA1";   // 後手：佐藤
  lines.push_back({sente + "\r\n", sente, Step::write_header_line});
  lines.push_back({gote + "\r\n", gote, Step::write_header_line});
  lines.push_back({"number move time\r\n", std::nullopt});
  for (int n = 1; n <= 170; ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d (00:%02d)", n, n % 60);
    const std::string& marker = n % 2 == 1 ? black : white;
    const std::string& move = moves[n % 4];
    lines.push_back({number + marker + " " + move + "\r\n", marker + move});
  }
  return lines;
}

std::string bytes_of(const std::vector<ListingLine>& lines) {
  std::string bytes;
  for (const ListingLine& line : lines) bytes += line.bytes;
  return bytes;
}

const std::vector<ListingLine> kListingLines = listing_lines();
const std::string kListing = bytes_of(kListingLines);
const std::string kOldKi2(1300, 'o');

// ---- What can go wrong ------------------------------------------------------

struct FaultKind {
  const char* name;
  Fault fault;
};

std::vector<FaultKind> fault_kinds() {
  std::vector<FaultKind> kinds = {
      {"access denied", Fault::access_denied()},
      {"sharing violation", Fault::sharing_violation()},
      {"lock violation", Fault::lock_violation()},
      {"too many open files", Fault::too_many_open_files()},
      {"directory full", Fault::refusal(dos::Error::access_denied, dos::Error::cannot_make)},
      {"critical sharing violation", Fault::critical_sharing_violation()},
  };
  static const char* const kCriticalNames[] = {
      "write protect", "unknown unit", "not ready",      "unknown command",  "CRC error",
      "bad request",   "seek error",   "unknown media",  "sector not found", "out of paper",
      "write fault",   "read fault",   "general failure"};
  for (int code = 0; code <= 0x0C; ++code)
    kinds.push_back({kCriticalNames[code], Fault::critical(static_cast<dos::Critical>(code))});
  return kinds;
}

// ---- The model --------------------------------------------------------------

// The tables by which the old system's refusals and drive errors become run
// failures, as the system's rules give them.
class Tables {
 public:
  explicit Tables(dos::Version version) : extended_known_(version.major >= 3) {}

  int critical(const Fault& f) const {
    if (sharing_or_lock(f)) return 70;
    switch (f.result.critical()) {
      case dos::Critical::write_protect: return 70;
      case dos::Critical::unknown_unit: return 68;
      case dos::Critical::not_ready: return 71;
      case dos::Critical::unknown_media: return 72;
      case dos::Critical::write_fault: return 25;
      default: return 57;
    }
  }
  int read_open(const Fault& f) const {
    if (is_critical(f)) return critical(f);
    switch (f.result.error()) {
      case dos::Error::path_not_found: return 76;
      case dos::Error::access_denied: return sharing_or_lock(f) ? 70 : 75;
      default: return 53;
    }
  }
  enum class WriteOpen { first_open, create, second_open };
  int write_open(WriteOpen call, const Fault& f) const {
    if (is_critical(f)) return critical(f);
    const dos::Error code = f.result.error();
    if (code == dos::Error::path_not_found && call == WriteOpen::first_open) return 76;
    if (code == dos::Error::access_denied && call != WriteOpen::create)
      return sharing_or_lock(f) ? 70 : 75;
    if (code == dos::Error::access_denied)
      return !extended_known_ || f.extended == dos::Error::cannot_make ? 67 : 75;
    if (code == dos::Error::file_not_found && call != WriteOpen::first_open) return 53;
    return 67;
  }
  int transfer(const Fault& f) const {
    if (is_critical(f)) return critical(f);
    return sharing_or_lock(f) ? 70 : 75;
  }

 private:
  static bool is_critical(const Fault& f) { return f.result.kind == FileResult::Kind::critical; }
  bool sharing_or_lock(const Fault& f) const {
    return extended_known_ && (f.extended == dos::Error::sharing_violation ||
                               f.extended == dos::Error::lock_violation);
  }
  bool extended_known_;
};

// Which operations fail: operation `at` (counted from 1 over every file
// operation of the run), and with `and_after` every one after it too.
struct Plan {
  int at = 0;  // 0: none
  bool and_after = false;
  Fault fault;
  std::optional<std::size_t> free_space;  // on the KI2 record's drive
  bool ki2_exists = false;
  dos::Version version{3, 30};
};

struct Report {
  int error;
  Step step;
};

// The run as its rules describe it, one file operation at a time.
class Model {
 public:
  explicit Model(const Plan& plan) : plan_(plan), tables_(plan.version) {
    if (plan.ki2_exists) ki2_ = kOldKi2;
    free_ = plan.free_space;
  }

  void run() {
    try {
      convert();
      return;
    } catch (const Report& report) {
      reports_.push_back(report);
    }
    // The termination: close what is open, lowest channel first; after a
    // failure there, start again.
    for (;;) {
      try {
        if (input_.open) close_input(Step::close_open_channels);
        if (output_.open) close_output(Step::close_open_channels);
        return;
      } catch (const Report& report) {
        reports_.push_back(report);
      }
    }
  }

  const std::vector<Report>& reports() const { return reports_; }
  const std::optional<std::string>& ki2() const { return ki2_; }
  bool listing_left() const { return listing_written_ && !listing_deleted_; }
  const std::vector<Op>& operations() const { return operations_; }

 private:
  struct Input {
    bool open = false;
    std::string_view bytes;
    std::size_t loaded = 0;  // bytes the reads have handed over
    bool ended = false;
  };
  struct Output {
    bool open = false;
    std::string buffer;
    bool handed_any = false;
  };

  // The next file operation: the fault it meets, if any.
  std::optional<Fault> operation(Op op) {
    operations_.push_back(op);
    const int number = static_cast<int>(operations_.size());
    if (plan_.at != 0 && (number == plan_.at || (plan_.and_after && number > plan_.at)))
      return plan_.fault;
    return std::nullopt;
  }
  [[noreturn]] static void raise(int error, Step step) { throw Report{error, step}; }

  void convert() {
    open_input(kSettings, Step::open_settings);
    read_lines(kSettings, {}, Step::test_settings_end, Step::read_settings_line);
    close_input(Step::close_settings);
    listing_written_ = true;  // the host command
    open_input(kListing, Step::open_listing);
    open_output();
    read_lines(kListing, kListingLines, Step::test_listing_end, Step::read_listing_item);
    close_output(Step::close_ki2_record);
    close_input(Step::close_listing);
    listing_deleted_ = true;
  }

  void open_input(std::string_view bytes, Step step) {
    if (auto fault = operation(Op::open)) raise(tables_.read_open(*fault), step);
    input_ = Input{};
    input_.open = true;
    input_.bytes = bytes;
  }

  // The byte at `offset` is wanted: a read when the buffer has been used up.
  void want(std::size_t offset, Step step) {
    if (input_.ended || offset < input_.loaded) return;
    if (auto fault = operation(Op::read)) raise(tables_.transfer(*fault), step);
    const std::size_t count = std::min(kBlock, input_.bytes.size() - input_.loaded);
    input_.loaded += count;
    if (count == 0) input_.ended = true;
  }

  // Every line: its first byte is wanted by the end test, the rest by the
  // step that reads it; then what it yields is written. Last, the end test
  // meets the end.
  void read_lines(std::string_view bytes, const std::vector<ListingLine>& yields, Step end_test,
                  Step reader) {
    std::size_t start = 0;
    for (std::size_t i = 0; start < bytes.size(); ++i) {
      const std::size_t end = bytes.find("\r\n", start) + 2;
      want(start, end_test);
      for (std::size_t at = start + 1; at < end; ++at) want(at, reader);
      if (i < yields.size() && yields[i].ki2_line) write_line(*yields[i].ki2_line, yields[i].step);
      start = end;
    }
    want(bytes.size(), end_test);
  }

  // The KI2 record: open; when not found, create, close and open again.
  void open_output() {
    using Call = Tables::WriteOpen;
    constexpr Step step = Step::open_ki2_record;
    if (auto fault = operation(Op::open)) raise(tables_.write_open(Call::first_open, *fault), step);
    if (!ki2_) {
      if (auto fault = operation(Op::create)) raise(tables_.write_open(Call::create, *fault), step);
      ki2_ = "";
      if (auto fault = operation(Op::close)) raise(tables_.transfer(*fault), step);
      if (auto fault = operation(Op::open))
        raise(tables_.write_open(Call::second_open, *fault), step);
    }
    output_ = Output{};
    output_.open = true;
  }

  void write_line(const std::string& line, Step step) {
    for (const char byte : line + "\r\n") {
      output_.buffer.push_back(byte);
      if (output_.buffer.size() == kBlock) hand_block(step, false);
    }
  }

  // A failed block is dropped. While closing, a failure closes the file and
  // releases the channel before it is raised; a short write always does.
  void hand_block(Step step, bool closing) {
    const std::string block = std::move(output_.buffer);
    output_.buffer.clear();
    const auto fail = [&](const Fault& fault) {
      if (closing) release_output();
      raise(tables_.transfer(fault), step);
    };
    if (!output_.handed_any) {
      if (auto fault = operation(Op::write)) fail(*fault);
      *ki2_ = "";
      output_.handed_any = true;
    }
    if (block.empty()) return;
    if (auto fault = operation(Op::write)) fail(*fault);
    const std::size_t taken = free_ ? std::min(block.size(), *free_) : block.size();
    if (free_) *free_ -= taken;
    *ki2_ += block.substr(0, taken);
    if (taken < block.size()) {
      release_output();
      raise(61, step);
    }
  }

  // The file closed whatever the close comes to, the channel released.
  void release_output() {
    operation(Op::close);
    output_ = Output{};
  }

  void close_output(Step step) {
    if (!output_.buffer.empty() || !output_.handed_any) hand_block(step, true);
    const auto fault = operation(Op::close);
    output_ = Output{};
    if (fault) raise(tables_.transfer(*fault), step);
  }

  void close_input(Step step) {
    const auto fault = operation(Op::close);
    input_ = Input{};
    if (fault) raise(tables_.transfer(*fault), step);
  }

  Plan plan_;
  Tables tables_;
  std::optional<std::size_t> free_;
  std::optional<std::string> ki2_;
  Input input_;
  Output output_;
  bool listing_written_ = false;
  bool listing_deleted_ = false;
  std::vector<Report> reports_;
  std::vector<Op> operations_;
};

// ---- One run on the machine in memory ---------------------------------------

struct Outcome {
  std::string standard_output;
  std::optional<std::string> ki2;
  std::optional<std::string> listing;
  std::optional<std::string> settings;
  int open_handles = 0;
  ProcessEnd end;
  std::vector<std::string> file_log;
};

Outcome run_on_machine(const Plan& plan, const std::vector<Op>& operations) {
  memory::MemoryPlatform machine;
  memory::MemoryFileServices& files = machine.files;
  files.put_file(kSettingsPath, kSettings);
  for (const char* directory : {"A:\\SYS", "A:\\REC", "B:\\KI2"}) files.make_directory(directory);
  if (plan.ki2_exists) files.put_file(kKi2Path, kOldKi2);
  if (plan.free_space) files.set_free_space('B', *plan.free_space);
  machine.process.set_version(plan.version);
  machine.process.set_console(platform::StandardStream::output, false);
  machine.process.set_command_processor([&](std::string_view, std::string_view tail) {
    const std::string_view text = tail.substr(3, tail.size() - 4);  // "/C " ... CR
    if (text == kHostCommand) files.put_file(kListingPath, kListing);
    if (text == kDeleteCommand) files.remove(kListingPath);
    return ExecResult::done();
  });
  machine.console.type_after_wait("g123\r");

  // Operation `at` is the nth of its kind; from there on, with `and_after`,
  // every later operation of every kind fails. Past the run's last
  // operation, only `and_after` has anything to arm.
  if (plan.at != 0) {
    const std::size_t at = static_cast<std::size_t>(plan.at);
    int before[5] = {};
    for (std::size_t i = 0; i + 1 < at && i < operations.size(); ++i)
      ++before[static_cast<int>(operations[i])];
    if (plan.and_after) {
      for (const Op op : {Op::open, Op::create, Op::read, Op::write, Op::close})
        files.fail(op, before[static_cast<int>(op)] + 1, plan.fault, true);
    } else if (at <= operations.size()) {
      const Op failing = operations[at - 1];
      files.fail(failing, before[static_cast<int>(failing)] + 1, plan.fault);
    }
  }

  Outcome outcome;
  outcome.end = supervise(machine.platform(), conversion_run);
  outcome.standard_output = machine.process.standard_output();
  outcome.ki2 = files.contents(kKi2Path);
  outcome.listing = files.contents(kListingPath);
  outcome.settings = files.contents(kSettingsPath);
  outcome.open_handles = files.open_handles();
  outcome.file_log = files.log();
  return outcome;
}

std::string report_bytes(const std::vector<Report>& reports) {
  std::string bytes;
  for (const Report& r : reports)
    bytes += "\r\n" + std::string(message_of(static_cast<ErrorNumber>(r.error))) +
             "\r\nmodule=SASHIROK at address " + code_location(r.step) + "\r\n";
  return bytes;
}

std::string describe(const Plan& plan, const char* kind) {
  std::string text = std::string(kind) + (plan.and_after ? " from" : " at") + " operation " +
                     std::to_string(plan.at);
  if (plan.free_space) text = std::to_string(*plan.free_space) + " bytes free";
  return text + (plan.ki2_exists ? ", KI2 record there" : ", no KI2 record") + ", version " +
         std::to_string(plan.version.major) + "." + std::to_string(plan.version.minor);
}

// Runs the plan on the machine and checks it against the model. False when
// the fault was never met: the plan's operation lies past the run's end.
bool check(const Plan& plan, const char* kind) {
  Model model(plan);
  model.run();
  const Outcome outcome = run_on_machine(plan, model.operations());
  const std::string what = describe(plan, kind);
  EXPECT_EQ(outcome.end.end_signal, 0) << what;
  EXPECT_EQ(outcome.standard_output, report_bytes(model.reports())) << what;
  EXPECT_EQ(outcome.ki2, model.ki2()) << what;
  EXPECT_EQ(outcome.listing, model.listing_left() ? std::optional(kListing) : std::nullopt) << what;
  EXPECT_EQ(outcome.settings, kSettings) << what;
  EXPECT_EQ(outcome.open_handles, 0) << what;
  // The machine carried out the operations the model counted, in its order.
  std::vector<Op> carried_out;
  for (const std::string& line : outcome.file_log) {
    for (const auto& [name, op] : {std::pair{"open ", Op::open},
                                   {"create ", Op::create},
                                   {"read ", Op::read},
                                   {"write ", Op::write},
                                   {"close ", Op::close}})
      if (line.starts_with(name)) carried_out.push_back(op);
  }
  EXPECT_EQ(carried_out, model.operations()) << what;
  return plan.at <= static_cast<int>(model.operations().size());
}

TEST(FaultSweep, EveryOperationEveryFaultBothWays) {
  int runs = 0;
  for (const dos::Version version : {dos::Version{3, 30}, dos::Version{2, 11}}) {
    for (const bool ki2_exists : {false, true}) {
      Plan clean;
      clean.version = version;
      clean.ki2_exists = ki2_exists;
      check(clean, "no fault");
      ++runs;
      for (const FaultKind& kind : fault_kinds()) {
        for (const bool and_after : {false, true}) {
          Plan plan = clean;
          plan.fault = kind.fault;
          plan.and_after = and_after;
          // Up to the first run that passes the armed operation unmet.
          for (plan.at = 1;; ++plan.at) {
            ++runs;
            if (!check(plan, kind.name) || HasFailure()) break;
          }
        }
      }
    }
  }
  std::printf("[ fault sweep ] %d runs with a fault at an operation\n", runs);
}

TEST(FaultSweep, TheKi2RecordsDiskFillsUp) {
  Model clean{Plan{}};
  clean.run();
  const std::size_t size = clean.ki2()->size();
  ASSERT_GT(size, 3 * kBlock);
  std::vector<std::size_t> free_spaces = {0, 1, 100, size - 1, size, size + 1};
  for (std::size_t block = kBlock; block < size; block += kBlock)
    for (const std::size_t near : {block - 1, block, block + 1}) free_spaces.push_back(near);
  int runs = 0;
  for (const bool ki2_exists : {false, true}) {
    for (const std::size_t free : free_spaces) {
      Plan plan;
      plan.free_space = free;
      plan.ki2_exists = ki2_exists;
      check(plan, "disk full");
      ++runs;
    }
  }
  std::printf("[ fault sweep ] %d runs with the disk filling up\n", runs);
}

}  // namespace
}  // namespace sashirok
