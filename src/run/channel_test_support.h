#pragma once
#include <functional>
#include <optional>
#include <string>

#include "run/channels.h"
#include "run/run_failure.h"

// What the channels' tests share, over any platform.
namespace sashirok::test {

// The error number that `action` raised, or nothing.
inline std::optional<ErrorNumber> failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunFailure& failure) {
    return failure.error();
  }
  return std::nullopt;
}

// Every byte left on input channel `number`, up to its end.
inline std::string read_all(Channels& channels, int number) {
  std::string bytes;
  while (auto byte = channels.peek_byte(number, Step::read_listing_item)) {
    bytes += static_cast<char>(*byte);
    channels.skip_byte(number);
  }
  return bytes;
}

}  // namespace sashirok::test
