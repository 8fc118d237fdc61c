#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "record/record.h"

namespace sashirok::record::test {

// Success when `read` refuses `text` as a malformed record at `line` with
// the message `what`.
template <typename Read>
::testing::AssertionResult refuses(Read read, std::string_view text, int line,
                                   std::string_view what) {
  try {
    read(text);
  } catch (const MalformedRecord& malformed) {
    if (malformed.line() == line && std::string_view(malformed.what()) == what)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "refused at line " << malformed.line() << " with " << malformed.what();
  }
  return ::testing::AssertionFailure() << "read";
}

}  // namespace sashirok::record::test
