/*
 * Checks the progress line's numbers, its cutting by columns, and what Reporter writes in each of
 * its display modes. The Reporter test runs the same three records and one message through a pipe
 * for each mode and compares the bytes that arrive.
 */
#include "progress.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "reporter.h"

namespace sashirok::batch {
namespace {

TEST(ProgressLine, DoneOfAllThenRateAndTimeLeft) {
  EXPECT_EQ(progress_line(0, 1000, 0.5), "0/1000 records");
  EXPECT_EQ(progress_line(100, 1000, 2.0), "100/1000 records, 50.0/s, 0:18 left");
  // One record in 1.5 seconds leaves 199 * 1.5 = 298.5 seconds, rounded to 299, which is 4:59.
  EXPECT_EQ(progress_line(1, 200, 1.5), "1/200 records, 0.7/s, 4:59 left");
  EXPECT_EQ(progress_line(10, 10, 0.25), "10/10 records, 40.0/s, 0:00 left");
}

TEST(ProgressLine, IsCutToTheTerminalsColumnsAtACharactersStart) {
  EXPECT_EQ(within_columns("12/30 records", 5), "12/30");
  // A wide character takes two columns, and is never cut.
  EXPECT_EQ(within_columns("12/30 件、残り", 7), "12/30 ");
  EXPECT_EQ(within_columns("12/30 件、残り", 9), "12/30 件");
  EXPECT_EQ(within_columns("12/30 件、残り", 10), "12/30 件、");
  EXPECT_EQ(within_columns("abc", 80), "abc");
}

TEST(Reporter, RewritesItsLineWhereTheTerminalKnowsHowElsePrintsPlainLines) {
  EXPECT_EQ(Reporter::progress_for("xterm-256color"), Reporter::Progress::rewritten);
  EXPECT_EQ(Reporter::progress_for("dumb"), Reporter::Progress::plain);
  EXPECT_EQ(Reporter::progress_for(""), Reporter::Progress::plain);
  EXPECT_EQ(Reporter::progress_for(nullptr), Reporter::Progress::plain);

  const auto run = [](Reporter::Progress progress) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    {
      // The reporter lives in a block of its own, so it is gone before the write end is closed.
      Reporter reporter(progress, 3, ends[1], std::chrono::seconds(0));
      reporter.record_done();
      reporter.say("sashirok-batch: a.kif: failed\n");
      reporter.record_done();
      reporter.record_done();
      reporter.finish();
    }
    ::close(ends[1]);
    std::string said;
    char buffer[512];
    // Reading ends when read returns 0, which needs the write end closed first. The output is
    // small enough to wait in the pipe until then.
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
      said.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    return said;
  };
  const std::string plain = run(Reporter::Progress::plain);
  // Whole lines only, no control byte, none for the last record (the
  // summary tells of it).
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at < plain.size(); at = end + 1) {
    end = plain.find('\n', at);
    // "sashirok-batch: 1/3 records" has 27 characters; what follows depends on the clock and is
    // cut off.
    lines.push_back(plain.substr(at, end - at).substr(0, 27));
  }
  EXPECT_EQ(lines,
            (std::vector<std::string>{"sashirok-batch: 1/3 records", "sashirok-batch: a.kif: fail",
                                      "sashirok-batch: 2/3 records"}))
      << plain;
  EXPECT_EQ(plain.find_first_of("\r\x1B"), std::string::npos) << plain;
  const std::string rewritten = run(Reporter::Progress::rewritten);
  // Carriage return and ESC [ K: back to the first column, then erase to the end of the line.
  EXPECT_NE(rewritten.find("\r\x1B[K"), std::string::npos) << rewritten;
  // Without progress, messages still come through unchanged.
  EXPECT_EQ(run(Reporter::Progress::none), "sashirok-batch: a.kif: failed\n");
}

}  // namespace
}  // namespace sashirok::batch
