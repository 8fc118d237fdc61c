/*
 * Checks the message format from both ends: what framed() writes must come back unchanged through
 * take_message and the decoders, and bytes that break a rule must give nothing. The first test
 * sends several messages as one stream and cuts it at every position; the second alters single
 * fields of a valid message or spells out bad ones by hand.
 */
#include "worker_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace sashirok::batch::protocol {
namespace {

using namespace std::string_literals;

// Every message the batch and its workers say, whole and at every split of
// their bytes; and bytes that are no message.
TEST(WorkerProtocol, EachMessageComesBackAsItWasWhereverItsBytesAreCut) {
  Job job;
  job.path = "games/藤井 羽生.kif";
  job.shown = "games/藤井 羽生.kif";
  job.format = engine::RecordFormat::kifu;
  job.output = "out/藤井 羽生.ki2";
  Job piped;
  piped.shown = "(standard input)";
  piped.format = engine::RecordFormat::csa;
  // The s suffix keeps the zero byte and what follows it; a plain literal would end there. Record
  // bytes need not be text.
  piped.record = "PI\n+\n+7776FU\0\xFF"s;
  Result converted;
  converted.outcome = Outcome::converted;
  converted.tool_lines = {"fumenout: 警告: g.kif: x", ""};
  Result failed;
  failed.outcome = Outcome::failed;
  failed.reasons = {"ファイルが見つかりません(ERR=53)"};
  failed.foreign_encoding = "EUC-JP";
  // Present but empty, which must not come back as absent; `converted` leaves it out for the other
  // case.
  failed.ki2 = "";

  std::string stream = framed(ToWorker(Hello{true})) + framed(ToWorker(job)) +
                       framed(ToWorker(piped)) + framed(ToWorker(Hello{false}));
  std::string answers =
      framed(FromWorker(Ready{})) + framed(FromWorker(converted)) + framed(FromWorker(failed));

  // Both ends are included: a cut at 0 starts with an empty buffer, one at stream.size() has
  // everything at once.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    std::string buffer = stream.substr(0, cut);
    std::size_t at = 0;
    std::vector<ToWorker> got;
    std::string_view message;
    for (bool more = true; more;) {
      const Taken taken = take_message(buffer, at, message);
      ASSERT_NE(taken, Taken::broken);
      if (taken == Taken::message) {
        // Decoded at once, because `message` views `buffer` and the append below may move its
        // bytes.
        got.push_back(to_worker(message).value());
      } else if (buffer.size() < stream.size()) {
        // The remainder arrives in one go. `at` is kept, so the messages already taken are not
        // read again.
        buffer += stream.substr(buffer.size());
      } else {
        more = false;
      }
    }
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(std::get<Hello>(got[0]).force);
    const Job& back = std::get<Job>(got[1]);
    EXPECT_EQ(back.path, job.path);
    EXPECT_EQ(back.shown, job.shown);
    EXPECT_EQ(back.format, job.format);
    EXPECT_EQ(back.record, std::nullopt);
    EXPECT_EQ(back.output, job.output);
    EXPECT_EQ(std::get<Job>(got[2]).record, piped.record);
    EXPECT_EQ(std::get<Job>(got[2]).output, "");
    EXPECT_FALSE(std::get<Hello>(got[3]).force);
  }

  std::size_t at = 0;
  std::string_view message;
  std::vector<FromWorker> got;
  // Ends with `incomplete` once `at` reaches the end, as no length is left to read there.
  while (take_message(answers, at, message) == Taken::message)
    got.push_back(from_worker(message).value());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<Ready>(got[0]));
  const Result& first = std::get<Result>(got[1]);
  EXPECT_EQ(first.outcome, Outcome::converted);
  EXPECT_EQ(first.tool_lines, converted.tool_lines);
  EXPECT_EQ(first.ki2, std::nullopt);
  const Result& second = std::get<Result>(got[2]);
  EXPECT_EQ(second.reasons, failed.reasons);
  EXPECT_EQ(second.foreign_encoding, "EUC-JP");
  EXPECT_EQ(second.ki2, "");
}

TEST(WorkerProtocol, BytesThatAreNoMessageAreTakenForNone) {
  const std::string job =
      framed(ToWorker(Job{"a.kif", "a.kif", engine::RecordFormat::kif, {}, "a.ki2"}));
  // The decoders take a message without its four bytes of length.
  const std::string body = job.substr(4);
  // Cut short, one byte too many, an unknown kind, another protocol, a
  // format past the three, and a count of texts past the message's end.
  EXPECT_FALSE(to_worker(body.substr(0, body.size() - 1)));
  EXPECT_FALSE(to_worker(body + "x"));
  EXPECT_FALSE(to_worker("X" + body.substr(1)));
  EXPECT_FALSE(to_worker(""));
  EXPECT_FALSE(to_worker("H\x17\0\0\0sashirok-batch worker 2\0\0\0\0"s));
  // The accepted twin of the lines around it, which shows that they fail for the one byte changed.
  // \x17 is 23, the length of the name.
  EXPECT_TRUE(to_worker("H\x17\0\0\0sashirok-batch worker 1\0\0\0\0"s));
  EXPECT_FALSE(to_worker("H\x17\0\0\0sashirok-batch worker 1\2\0\0\0"s));
  std::string bad_format = body;
  // Skips the kind and two texts of 4 + 5 bytes each, to 19, the lowest byte of the format.
  bad_format[1 + 4 + 5 + 4 + 5] = 3;
  EXPECT_FALSE(to_worker(bad_format));
  // The count claims 0x7FFFFFFF reasons with no byte after it, and must be refused before anything
  // is read for them.
  EXPECT_FALSE(from_worker("D\2\0\0\0\xFF\xFF\xFF\x7F"s));
  // An outcome of 3 is one past `failed`; the next line has the same bytes with 2 and is taken.
  EXPECT_FALSE(from_worker("D\3\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s));
  EXPECT_TRUE(from_worker("D\2\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s));
  // A length past the largest message is no message, and no wait for one.
  const std::string huge = "\xFF\xFF\xFF\xFF"s;
  std::size_t at = 0;
  std::string_view message;
  EXPECT_EQ(take_message(huge, at, message), Taken::broken);
  // A broken length leaves the position where it was.
  EXPECT_EQ(at, 0u);
}

}  // namespace
}  // namespace sashirok::batch::protocol
