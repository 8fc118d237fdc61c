#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/engine.h"

// What the batch and its worker processes say to each other over the
// worker's standard input and output: messages, each its length in four
// bytes (least significant first) and then that many bytes. A message's
// first byte names its kind; its fields follow, a number as four bytes like
// the length, a text as its length and its bytes, a list as its count and
// its texts. Nothing in it depends on the host, so that any host that can
// start a process with two pipes can run the same workers.
//
//   batch -> worker:  hello (the protocol's name, -f), then a job per record
//   worker -> batch:  ready after the hello, then a result per job, in order
namespace sashirok::batch::protocol {

// What both sides say first, so that a worker refuses any other talker and
// a batch any other program.
inline constexpr std::string_view kProtocolName = "sashirok-batch worker 1";
// The largest message either side takes: a job may carry a whole record
// (from standard input), a result a whole KI2 record; no record's
// conversion comes near twice the host tool's limit.
inline constexpr std::size_t kLargestMessage = 160u * 1024 * 1024;

struct Hello {
  bool force = false;  // -f: a KI2 record may replace one that is there
};

struct Job {
  std::string path;   // the record's file, or empty with `record`
  std::string shown;  // the record as messages name it
  engine::RecordFormat format = engine::RecordFormat::kif;
  std::optional<std::string> record;  // the record's bytes, read by the batch
  // The KI2 record's path; empty when its bytes come back in the result.
  std::string output;
};

struct Ready {};

enum class Outcome : std::uint8_t { converted, exists, failed };

struct Result {
  Outcome outcome = Outcome::failed;
  // UTF-8: the system's report or why the record could not be read or
  // placed; the helpers' lines, with the record's own path in them.
  std::vector<std::string> reasons;
  std::vector<std::string> tool_lines;
  // The record's character set, when the host tool refused it and it is one
  // the tool does not read.
  std::optional<std::string> foreign_encoding;
  std::optional<std::string> ki2;  // when the job asked for it back
};

using ToWorker = std::variant<Hello, Job>;
using FromWorker = std::variant<Ready, Result>;

// A message with its length in front.
std::string framed(const ToWorker& message);
std::string framed(const FromWorker& message);

// Takes the first whole message from `buffer` at `at`, moving `at` past it:
// `message` holds it then. `incomplete` while its bytes are not all there;
// `broken` when its length is past kLargestMessage.
enum class Taken { message, incomplete, broken };
Taken take_message(const std::string& buffer, std::size_t& at, std::string_view& message);

// The message's meaning; nothing when it is not one of these.
std::optional<ToWorker> to_worker(std::string_view message);
std::optional<FromWorker> from_worker(std::string_view message);

}  // namespace sashirok::batch::protocol
