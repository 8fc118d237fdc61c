#include "run/byte_string.h"

#include <new>

#include "run/run_failure.h"

namespace sashirok {

void StringStorage::refuse(Step step) { raise_run_failure(ErrorNumber::out_of_string_space, step); }

void check_length(std::size_t length, Step step) {
  if (length > kMaxStringLength) raise_run_failure(ErrorNumber::illegal_argument, step);
}

// The host's memory running out while a byte string is made is the string
// space used up, as on the old system: failure 14 in the step.
std::string substring(const StringStorage& storage, std::string_view text, long start, long count,
                      Step step) try {
  if (start < 1 || count < 0) raise_run_failure(ErrorNumber::illegal_argument, step);
  const auto from = static_cast<std::size_t>(start - 1);
  if (from >= text.size() || count == 0) return {};
  std::string_view part = text.substr(from, static_cast<std::size_t>(count));
  storage.claim(part.size(), step);
  return std::string(part);
} catch (const std::bad_alloc&) {
  raise_run_failure(ErrorNumber::out_of_string_space, step);
}

std::string concatenate(const StringStorage& storage, std::string_view first,
                        std::string_view second, Step step) try {
  const std::size_t length = first.size() + second.size();
  check_length(length, step);
  storage.claim(length, step);
  std::string joined;
  joined.reserve(length);
  joined.append(first).append(second);
  return joined;
} catch (const std::bad_alloc&) {
  raise_run_failure(ErrorNumber::out_of_string_space, step);
}

}  // namespace sashirok
