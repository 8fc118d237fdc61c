/*
 * Puts the messages between batch and worker into bytes and takes them apart again. Writer builds
 * a frame field by field and Reader walks a frame's fields in the same order, so a change to one
 * side's order has to be made on the other. take_message only finds where a frame ends; to_worker
 * and from_worker then decode its contents and give nothing unless every field is present, in
 * range and followed by no further byte.
 */
#include "worker_protocol.h"

namespace sashirok::batch::protocol {

namespace {

constexpr char kHello = 'H';
constexpr char kJob = 'J';
constexpr char kReady = 'R';
constexpr char kResult = 'D';
constexpr std::size_t kNumberBytes = 4;

// Starts with four zero bytes that hold the place of the length, which is known only at the end.
// done() fills them in and moves the bytes out, so a Writer serves for one message.
class Writer {
 public:
  explicit Writer(char kind) : bytes_(kNumberBytes, '\0') { bytes_ += kind; }

  void number(std::uint32_t value) {
    // The lowest byte goes first whatever the host's own order: 300 becomes 2C 01 00 00.
    for (std::size_t i = 0; i < kNumberBytes; ++i) bytes_ += static_cast<char>(value >> (8 * i));
  }
  void text(std::string_view value) {
    number(static_cast<std::uint32_t>(value.size()));
    bytes_.append(value);
  }
  void texts(const std::vector<std::string>& values) {
    number(static_cast<std::uint32_t>(values.size()));
    for (const std::string& value : values) text(value);
  }
  void maybe(const std::optional<std::string>& value) {
    // The number in front keeps an absent text apart from an empty one: absent is 0 alone, empty
    // is 1 and then a length of 0.
    number(value ? 1 : 0);
    if (value) text(*value);
  }
  // The bytes, with the length in front.
  std::string done() {
    // The length does not count itself. A hello comes to 1 byte of kind, 4 + 23 for the name and 4
    // for the flag, so 32.
    const std::size_t length = bytes_.size() - kNumberBytes;
    for (std::size_t i = 0; i < kNumberBytes; ++i) bytes_[i] = static_cast<char>(length >> (8 * i));
    return std::move(bytes_);
  }

 private:
  std::string bytes_;
};

// Reads fields off a message; any field past its end makes the whole
// message no message (ok() false).
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  std::uint32_t number() {
    if (rest_.size() < kNumberBytes) return fail();
    std::uint32_t value = 0;
    // Each byte goes through unsigned char first: where char is signed, 0xFF would otherwise widen
    // to all ones and spoil the higher bytes.
    for (std::size_t i = 0; i < kNumberBytes; ++i)
      value |= static_cast<std::uint32_t>(static_cast<unsigned char>(rest_[i])) << (8 * i);
    rest_.remove_prefix(kNumberBytes);
    return value;
  }
  std::string text() {
    const std::uint32_t size = number();
    // `ok_` is tested too because a failed number() gives 0, which would pass for the size of an
    // empty text.
    if (!ok_ || rest_.size() < size) return fail(), std::string();
    std::string value(rest_.substr(0, size));
    rest_.remove_prefix(size);
    return value;
  }
  std::vector<std::string> texts() {
    const std::uint32_t count = number();
    std::vector<std::string> values;
    // Each text takes four bytes at least: a count past that is no count.
    if (count > rest_.size() / kNumberBytes) return fail(), values;
    for (std::uint32_t i = 0; i < count && ok_; ++i) values.push_back(text());
    return values;
  }
  std::optional<std::string> maybe() {
    const std::uint32_t present = number();
    if (present > 1) fail();
    if (present != 1 || !ok_) return std::nullopt;
    return text();
  }
  // Whether every field was there and nothing is left over.
  bool whole() const { return ok_ && rest_.empty(); }

 private:
  // Dropping the rest makes each later number() fail as well, so callers can read all their fields
  // in a row and ask whole() once. The 0 is a filler, not a value read.
  std::uint32_t fail() {
    ok_ = false;
    rest_ = {};
    return 0;
  }

  std::string_view rest_;
  bool ok_ = true;
};

}  // namespace

std::string framed(const ToWorker& message) {
  if (const Hello* hello = std::get_if<Hello>(&message)) {
    Writer writer(kHello);
    writer.text(kProtocolName);
    writer.number(hello->force ? 1 : 0);
    return writer.done();
  }
  const Job& job = std::get<Job>(message);
  Writer writer(kJob);
  writer.text(job.path);
  writer.text(job.shown);
  writer.number(static_cast<std::uint32_t>(job.format));
  writer.maybe(job.record);
  writer.text(job.output);
  return writer.done();
}

std::string framed(const FromWorker& message) {
  if (std::holds_alternative<Ready>(message)) {
    Writer writer(kReady);
    writer.text(kProtocolName);
    return writer.done();
  }
  const Result& result = std::get<Result>(message);
  Writer writer(kResult);
  writer.number(static_cast<std::uint32_t>(result.outcome));
  writer.texts(result.reasons);
  writer.texts(result.tool_lines);
  writer.maybe(result.foreign_encoding);
  writer.maybe(result.ki2);
  return writer.done();
}

Taken take_message(const std::string& buffer, std::size_t& at, std::string_view& message) {
  const std::string_view rest = std::string_view(buffer).substr(at);
  if (rest.size() < kNumberBytes) return Taken::incomplete;
  std::size_t length = 0;
  for (std::size_t i = 0; i < kNumberBytes; ++i)
    length |= static_cast<std::size_t>(static_cast<unsigned char>(rest[i])) << (8 * i);
  // Tested before the wait for more bytes; otherwise a senseless length would have the caller
  // gather input up to 4 GiB.
  if (length > kLargestMessage) return Taken::broken;
  if (rest.size() - kNumberBytes < length) return Taken::incomplete;
  // A view into `buffer`, good only until the buffer is changed. `at` moves only on this path, so
  // an incomplete message is tried again from its first byte.
  message = rest.substr(kNumberBytes, length);
  at += kNumberBytes + length;
  return Taken::message;
}

std::optional<ToWorker> to_worker(std::string_view message) {
  if (message.empty()) return std::nullopt;
  Reader reader(message.substr(1));
  if (message[0] == kHello) {
    // Read into locals one by one, as the fields must come off in the order they were written; a
    // condition that stopped early would skip some.
    const bool ours = reader.text() == kProtocolName;
    const std::uint32_t force = reader.number();
    if (!ours || force > 1 || !reader.whole()) return std::nullopt;
    return Hello{force == 1};
  }
  if (message[0] != kJob) return std::nullopt;
  Job job;
  job.path = reader.text();
  job.shown = reader.text();
  const std::uint32_t format = reader.number();
  job.record = reader.maybe();
  job.output = reader.text();
  // The number is checked before the cast, so that no value past the last format gets into the
  // enum.
  if (!reader.whole() || format > static_cast<std::uint32_t>(engine::RecordFormat::csa))
    return std::nullopt;
  job.format = static_cast<engine::RecordFormat>(format);
  return job;
}

std::optional<FromWorker> from_worker(std::string_view message) {
  if (message.empty()) return std::nullopt;
  Reader reader(message.substr(1));
  switch (message[0]) {
    case kReady:
      if (reader.text() != kProtocolName || !reader.whole()) return std::nullopt;
      return Ready{};
    case kResult: {
      Result result;
      const std::uint32_t outcome = reader.number();
      result.reasons = reader.texts();
      result.tool_lines = reader.texts();
      result.foreign_encoding = reader.maybe();
      result.ki2 = reader.maybe();
      // An outcome is compared with the last enumerator, `failed`; one added after it would be
      // refused here until this line follows.
      if (!reader.whole() || outcome > static_cast<std::uint32_t>(Outcome::failed))
        return std::nullopt;
      result.outcome = static_cast<Outcome>(outcome);
      return result;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace sashirok::batch::protocol
