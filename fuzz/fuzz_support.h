#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "run/byte_string.h"
#include "run/run_failure.h"

// What the fuzz targets share: the check that stops the fuzzer on a broken
// invariant, and the controls that an input's first bytes choose.
namespace sashirok::fuzz {

// Stops the run with `what` when `holds` is false; the fuzzer keeps the input.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// The input's bytes as a byte string, and a reader of control bytes from its
// front: a missing byte reads as 0.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}
  std::uint8_t take() {
    if (bytes_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return byte;
  }
  std::string_view rest() const { return bytes_; }

 private:
  std::string_view bytes_;
};

using ReadSplit = std::function<std::size_t(std::size_t call_number, std::size_t asked)>;

// How many bytes each read of the in-memory files hands over, chosen by one
// byte: 1 to 64 bytes every time, or sizes that scatter over the whole block.
inline ReadSplit read_split(std::uint8_t choice) {
  if (choice < 64) return [choice](std::size_t, std::size_t) { return std::size_t{choice} + 1u; };
  return [choice](std::size_t call, std::size_t asked) {
    return (call * 2654435761u + choice) % asked + 1;
  };
}

// The run's string space, chosen by one byte: mostly the usual one, now and
// then small enough that a long item or line runs out of it.
inline std::size_t string_capacity(std::uint8_t choice) {
  return choice < 16 ? std::size_t{choice} * 8 + 8 : StringStorage::kDefaultCapacity;
}

// Both runs ended alike: no failure, or the same number in the same step.
inline bool same_failure(const std::optional<RunFailure>& a, const std::optional<RunFailure>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->error() == b->error() && a->step() == b->step();
}

}  // namespace sashirok::fuzz
