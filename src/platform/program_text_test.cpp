#include "platform/program_text.h"

#include <gtest/gtest.h>

namespace sashirok::platform {
namespace {

TEST(Fill, TakesValuesInTurnOrByNumberAsATranslationOrdersThem) {
  const struct {
    std::string_view pattern;
    std::initializer_list<std::string_view> values;
    std::string filled;
  } cases[] = {
      {"%s: %s", {"a", "b"}, "a: b"},
      {"%2$s の %1$s", {"a", "b"}, "b の a"},
      {"%1$s or %1$s/x", {"d"}, "d or d/x"},
      {"100%% of %s", {"x"}, "100% of x"},
      // A value that holds a placeholder is not filled again.
      {"%s %s", {"%s", "b"}, "%s b"},
      // A placeholder with no value, or none at all, stays as it is.
      {"%s and %s", {"a"}, "a and %s"},
      {"%3$s", {"a"}, "%3$s"},
      {"50%", {}, "50%"},
      {"%d", {"a"}, "%d"},
  };
  for (const auto& c : cases) EXPECT_EQ(fill(c.pattern, c.values), c.filled) << c.pattern;
}

TEST(VersionText, IsTheFourLinesGnuProgramsGive) {
  EXPECT_EQ(version_text("sashirok-batch", "1.1.0"),
            "sashirok-batch (sashirok) 1.1.0\n"
            "Copyright (C) 2026 The sashirok authors.\n"
            "License MIT: <https://opensource.org/licenses/MIT>.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace
}  // namespace sashirok::platform
