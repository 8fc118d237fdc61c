#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_codes.h"
#include "platform/file_services.h"
#include "run/refusals.h"
#include "run/step.h"

namespace sashirok {

enum class Direction : std::uint8_t { input, output };

// The 255 numbered text channels of one run, each with its 512-byte buffer.
// Every operation that cannot be carried out raises a run failure in the
// caller's step.
class Channels {
 public:
  static constexpr int kCount = 255;
  static constexpr std::size_t kBufferSize = 512;

  // `look_for_end` is called before each block is read; it may throw to end
  // the run (an end signal). Writes need no look of their own: they come a
  // line at a time from loops that look, and a look inside a line would cut
  // the line that the closing then hands over.
  Channels(platform::FileServices& files, dos::Version version,
           std::function<void()> look_for_end = {});
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  // Opens `name` on channel `number`. Checks, in order: an empty name (52),
  // a device name (68: no device can be opened on this host), the name's
  // resolution (64, 68), the number (52), the number already open (55), the
  // file already open on another channel (55), then the file system's refusal.
  void open_channel(std::string_view name, int number, Direction direction, Step step);

  // The next byte of input channel `number`, not consumed; nothing at the
  // channel's end: no byte left, or Ctrl-Z, after which the channel stays
  // at its end.
  std::optional<unsigned char> peek_byte(int number, Step step) {
    // Inline for the byte that is in the buffer already: read a line takes
    // every byte of the settings file through here.
    if (number >= 1 && number <= kCount) {
      const Channel& c = channel(number);
      if (c.open && c.direction == Direction::input && c.start < c.stop)
        return static_cast<unsigned char>((*c.buffer)[c.start]);
    }
    return peek_byte_slowly(number, step);
  }
  // Consumes the byte that peek_byte gave.
  void skip_byte(int number) { ++channel(number).start; }
  // The bytes of input channel `number` in its buffer, not consumed, up to a
  // Ctrl-Z; the buffer is refilled first when it is used up. Empty exactly
  // where peek_byte gives nothing. The view lasts until the next call on the
  // channel.
  std::string_view buffered_bytes(int number, Step step) {
    if (!peek_byte(number, step)) return {};
    const Channel& c = channel(number);
    return {c.buffer->data() + c.start, c.stop - c.start};
  }
  // Consumes `count` bytes of those buffered_bytes gave.
  void skip_bytes(int number, std::size_t count) { channel(number).start += count; }
  bool at_end(int number, Step step) { return !peek_byte(number, step); }

  // The line's bytes, unchanged, then CR LF.
  void write_line(int number, std::string_view line, Step step);

  // Closes each listed channel that is open, in the order given; a channel
  // not open is passed over. A failure while closing releases the channel
  // before it is raised.
  void close_channels(std::initializer_list<int> numbers, Step step);
  // Closes every open channel, lowest number first; raises on the first
  // failure with that channel already released, so calling it again closes
  // the rest.
  void close_all(Step step);

  bool is_open(int number) const;
  int open_count() const;

 private:
  struct Channel {
    bool open = false;
    Direction direction = Direction::input;
    platform::Handle handle = -1;
    std::string resolved_name;
    // Taken when the channel opens: most of the 255 are never opened, and
    // a run should not clear the memory of all of them to start.
    std::unique_ptr<std::array<char, kBufferSize>> buffer;
    std::size_t start = 0;    // input: next byte to take
    std::size_t end = 0;      // input: bytes read; output: bytes gathered
    std::size_t stop = 0;     // input: the first Ctrl-Z among the bytes read, else `end`
    bool ended = false;       // input: the end or a Ctrl-Z has been met
    bool handed_any = false;  // output: the first block has cut the file
  };

  Channel& channel(int number) { return channels_[static_cast<std::size_t>(number - 1)]; }
  const Channel& channel(int number) const {
    return channels_[static_cast<std::size_t>(number - 1)];
  }
  static constexpr unsigned char kCtrlZ = 0x1A;

  std::optional<unsigned char> peek_byte_slowly(int number, Step step);
  Channel& open_channel_of(int number, Direction direction, Step step);
  Extended extended();
  [[noreturn]] void raise_for_transfer(const platform::FileResult& result, Step step);
  void open_input(Channel& c, Step step);
  void open_output(Channel& c, Step step);
  bool refill(Channel& c, Step step);
  void hand_block(Channel& c, bool closing, Step step);
  void close_one(Channel& c, Step step);
  void release(Channel& c);

  platform::FileServices& files_;
  dos::Version version_;
  std::function<void()> look_for_end_;
  std::array<Channel, kCount> channels_{};
};

}  // namespace sashirok
