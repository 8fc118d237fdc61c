#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "run/step.h"

// Byte strings are std::string used as bytes of Shift-JIS text. Positions
// count from 1, in bytes, so a double-byte character takes two positions.
namespace sashirok {

inline constexpr std::size_t kMaxStringLength = 32767;

// The string space of one run. A new byte string is made from it; one that it
// cannot hold is run failure 14 in the step that needed it.
class StringStorage {
 public:
  static constexpr std::size_t kDefaultCapacity = 65535;
  explicit StringStorage(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

  // Raises 14 in `step` when a string of `length` bytes does not fit.
  void claim(std::size_t length, Step step) const {
    if (length > capacity_) refuse(step);
  }
  std::size_t capacity() const { return capacity_; }

 private:
  [[noreturn]] static void refuse(Step step);

  std::size_t capacity_;
};

// Raises 5 in `step` when `length` is past the byte string's limit.
void check_length(std::size_t length, Step step);

// `count` bytes from position `start`. A start below 1 or a negative count is
// failure 5; a start past the end or a count of 0 gives the empty string.
std::string substring(const StringStorage& storage, std::string_view text, long start, long count,
                      Step step);

// `first` then `second`; longer than 32,767 bytes is failure 5.
std::string concatenate(const StringStorage& storage, std::string_view first,
                        std::string_view second, Step step);

}  // namespace sashirok
