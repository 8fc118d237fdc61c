/*
 * Moves text between numbered channels and the file services through one 512-byte buffer per
 * channel. Opening checks and resolves the name, then fills a slot that counts as open once the
 * file calls have succeeded. For input, refill sets the bounds that the header's inline peek_byte
 * tests; for output, write_line gathers bytes and hand_block passes full blocks on. Closing hands
 * over what is left and resets the slot. A refused file call is mapped to an error number and
 * raised in the caller's step.
 */
#include "run/channels.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/dos_names.h"
#include "run/refusals.h"
#include "run/run_failure.h"

namespace sashirok {

namespace {

using platform::FileResult;

constexpr std::string_view kLineEnd = "\r\n";

// Names of the old system's devices: four letters and a colon.
constexpr std::string_view kDeviceNames[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                             "LPT1", "LPT2", "LPT3", "PIPE"};

// Only the first four characters and the colon count, with ASCII letters upper-cased: "Lpt1:x" is
// a device, while "kybd" is too short and stays a file name.
bool is_device_name(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return false;
  std::string head(name.substr(0, 4));
  for (char& c : head)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return std::find(std::begin(kDeviceNames), std::end(kDeviceNames), head) !=
         std::end(kDeviceNames);
}

}  // namespace

// `files` is kept by reference and must outlive the channels. Destruction hands over no gathered
// bytes, so close_all has to run first.
Channels::Channels(platform::FileServices& files, dos::Version version,
                   std::function<void()> look_for_end)
    : files_(files), version_(version), look_for_end_(std::move(look_for_end)) {}

// Below major version 3 the mappings get nothing here and decide by the plain error code.
Extended Channels::extended() {
  if (version_.major < 3) return std::nullopt;
  return files_.extended_error();
}

[[noreturn]] void Channels::raise_for_transfer(const FileResult& result, Step step) {
  const Extended ext = extended();
  raise_run_failure(result.kind == FileResult::Kind::critical
                        ? error_for_critical(result.critical(), ext)
                        : error_for_transfer(result.error(), ext),
                    step);
}

void Channels::open_channel(std::string_view name, int number, Direction direction, Step step) {
  if (name.empty()) raise_run_failure(ErrorNumber::bad_file_number, step);
  // No device of the old system exists on this host.
  if (is_device_name(name)) raise_run_failure(ErrorNumber::device_unavailable, step);
  std::string resolved;
  switch (platform::resolve_name(name, files_, resolved)) {
    case platform::NameStatus::ok:
      break;
    case platform::NameStatus::bad_name:
      raise_run_failure(ErrorNumber::bad_file_name, step);
    case platform::NameStatus::no_current_directory:
      raise_run_failure(ErrorNumber::device_unavailable, step);
    case platform::NameStatus::too_many_open_files:
      // Refused as the open itself would be without a free handle.
      raise_run_failure(direction == Direction::input
                            ? error_for_read_open(dos::Error::too_many_open_files, extended())
                            : error_for_write_open(WriteOpenCall::first_open,
                                                   dos::Error::too_many_open_files, extended()),
                        step);
  }
  if (number < 1 || number > kCount) raise_run_failure(ErrorNumber::bad_file_number, step);
  if (is_open(number)) raise_run_failure(ErrorNumber::file_already_open, step);
  // Resolved names are compared, so "\rec\g.txt" and "c:\REC\.\G.txt" count as one file.
  for (const Channel& other : channels_)
    if (other.open && other.resolved_name == resolved)
      raise_run_failure(ErrorNumber::file_already_open, step);

  Channel& c = channel(number);
  // `open` is set last: if opening the file throws, the slot still counts as closed and the next
  // open starts it afresh.
  c = Channel{};
  c.direction = direction;
  c.resolved_name = std::move(resolved);
  // Plain `new` leaves the 512 bytes uncleared; nothing at or past `end` is used.
  c.buffer.reset(new std::array<char, kBufferSize>);
  if (direction == Direction::input)
    open_input(c, step);
  else
    open_output(c, step);
  c.open = true;
}

void Channels::open_input(Channel& c, Step step) {
  const FileResult result = files_.open(c.resolved_name, platform::Access::read, c.handle);
  if (result.done()) return;
  const Extended ext = extended();
  raise_run_failure(result.kind == FileResult::Kind::critical
                        ? error_for_critical(result.critical(), ext)
                        : error_for_read_open(result.error(), ext),
                    step);
}

// Only "file not found" from the first open leads to create; the new file is then closed and
// opened again. The mapping is told which call failed, since the same refusal can give another
// error number at another call.
void Channels::open_output(Channel& c, Step step) {
  auto fail = [&](const FileResult& result, WriteOpenCall call) {
    const Extended ext = extended();
    raise_run_failure(result.kind == FileResult::Kind::critical
                          ? error_for_critical(result.critical(), ext)
                          : error_for_write_open(call, result.error(), ext),
                      step);
  };
  FileResult result = files_.open(c.resolved_name, platform::Access::write, c.handle);
  if (result.done()) return;
  if (result.kind != FileResult::Kind::refused || result.error() != dos::Error::file_not_found)
    fail(result, WriteOpenCall::first_open);

  platform::Handle created = -1;
  result = files_.create(c.resolved_name, created);
  if (!result.done()) fail(result, WriteOpenCall::create);
  result = files_.close(created);
  if (!result.done()) raise_for_transfer(result, step);
  result = files_.open(c.resolved_name, platform::Access::write, c.handle);
  if (!result.done()) fail(result, WriteOpenCall::second_open);
}

// Reached when the buffer has no byte to give or the channel is not open for input. `start == end`
// asks for a new block; `start == stop` short of `end` is a Ctrl-Z. With "ab", Ctrl-Z, "cd" in the
// buffer, `stop` is 2 and `end` is 5, so the channel ends after two bytes.
std::optional<unsigned char> Channels::peek_byte_slowly(int number, Step step) {
  Channel& c = open_channel_of(number, Direction::input, step);
  if (c.ended) return std::nullopt;
  if (c.start == c.end && !refill(c, step)) return std::nullopt;
  if (c.start == c.stop) {
    // Ctrl-Z: the channel's end, whatever follows it.
    c.ended = true;
    return std::nullopt;
  }
  return static_cast<unsigned char>((*c.buffer)[c.start]);
}

// The bounds change only after a successful read, so after a failure the next peek reads again. A
// short block is normal; only a count of 0 is the end.
bool Channels::refill(Channel& c, Step step) {
  if (look_for_end_) look_for_end_();
  std::size_t count = 0;
  const FileResult result = files_.read(c.handle, c.buffer->data(), kBufferSize, count);
  if (!result.done()) raise_for_transfer(result, step);
  c.start = 0;
  c.end = count;
  // Found once per block, so that taking a byte needs no test of its own.
  const void* ctrl_z = std::memchr(c.buffer->data(), kCtrlZ, count);
  c.stop =
      ctrl_z ? static_cast<std::size_t>(static_cast<const char*>(ctrl_z) - c.buffer->data()) : count;
  if (count == 0) c.ended = true;
  return count > 0;
}

void Channels::write_line(int number, std::string_view line, Step step) {
  Channel& c = open_channel_of(number, Direction::output, step);
  for (std::string_view part : {line, kLineEnd}) {
    while (!part.empty()) {
      // At least one byte is free here, because a full block is handed over at once and hand_block
      // empties the buffer even when it fails. A 510-byte line with its CR LF fills exactly one
      // block.
      const std::size_t n = std::min(part.size(), kBufferSize - c.end);
      std::memcpy(c.buffer->data() + c.end, part.data(), n);
      c.end += n;
      part.remove_prefix(n);
      if (c.end == kBufferSize) hand_block(c, false, step);
    }
  }
}

// A refused write leaves the channel open unless it is closing. A short write closes the file and
// releases the channel in both cases.
void Channels::hand_block(Channel& c, bool closing, Step step) {
  const std::size_t size = c.end;
  // A block whose hand-over fails is dropped, never handed again.
  c.end = 0;
  auto fail = [&](const FileResult& result) {
    if (closing) {
      files_.close(c.handle);
      release(c);
    }
    raise_for_transfer(result, step);
  };
  std::size_t taken = 0;
  if (!c.handed_any) {
    // The first block cuts the file: a write of no bytes at its start.
    const FileResult cut = files_.write(c.handle, nullptr, 0, taken);
    if (!cut.done()) fail(cut);
    // Set only once the cut has succeeded, so a refused cut is tried again at the next hand-over.
    c.handed_any = true;
  }
  if (size == 0) return;
  const FileResult result = files_.write(c.handle, c.buffer->data(), size, taken);
  if (!result.done()) fail(result);
  if (taken < size) {
    files_.close(c.handle);
    release(c);
    raise_run_failure(ErrorNumber::disk_full, step);
  }
}

// An output channel that never handed a block goes through hand_block even when empty, so that the
// old contents are cut. If hand_block throws, it has already closed the file and released the
// channel.
void Channels::close_one(Channel& c, Step step) {
  if (c.direction == Direction::output && (c.end > 0 || !c.handed_any)) hand_block(c, true, step);
  const FileResult result = files_.close(c.handle);
  release(c);
  if (!result.done()) raise_for_transfer(result, step);
}

// A failure leaves the channels later in the list open. A number listed twice is passed over the
// second time.
void Channels::close_channels(std::initializer_list<int> numbers, Step step) {
  for (int number : numbers)
    if (is_open(number)) close_one(channel(number), step);
}

void Channels::close_all(Step step) {
  for (Channel& c : channels_)
    if (c.open) close_one(c, step);
}

// Frees the buffer but does not close the handle; callers close it first.
void Channels::release(Channel& c) { c = Channel{}; }

Channels::Channel& Channels::open_channel_of(int number, Direction direction, Step step) {
  if (!is_open(number) || channel(number).direction != direction)
    raise_run_failure(ErrorNumber::bad_file_number, step);
  return channel(number);
}

bool Channels::is_open(int number) const {
  // The range is tested first because channel() indexes without a check.
  return number >= 1 && number <= kCount && channel(number).open;
}

int Channels::open_count() const {
  return static_cast<int>(
      std::count_if(channels_.begin(), channels_.end(), [](const Channel& c) { return c.open; }));
}

}  // namespace sashirok
