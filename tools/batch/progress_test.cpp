#include "progress.h"

#include <gtest/gtest.h>

namespace sashirok::batch {
namespace {

TEST(ProgressLine, DoneOfAllThenRateAndTimeLeft) {
  EXPECT_EQ(progress_line(0, 1000, 0.5), "0/1000 records");
  EXPECT_EQ(progress_line(100, 1000, 2.0), "100/1000 records, 50.0/s, 0:18 left");
  EXPECT_EQ(progress_line(1, 200, 1.5), "1/200 records, 0.7/s, 4:59 left");
  EXPECT_EQ(progress_line(10, 10, 0.25), "10/10 records, 40.0/s, 0:00 left");
}

}  // namespace
}  // namespace sashirok::batch
