#include "door/session/key_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace pollwick {
namespace {

using namespace std::string_literals;
using Keys = std::vector<std::string>;

constexpr std::int64_t kWait = KeySplitter::kSequenceWaitMs;

// One read of the caller's bytes, at a time in milliseconds; an empty read is
// a poll that found nothing new.
struct Read {
  std::string bytes;
  std::int64_t at_ms;
};

struct SplitCase {
  const char* name;
  std::vector<Read> reads;
  Keys keys;  // every key the reads gave, in order
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class KeySplitterCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(KeySplitterCases, SplitsReadsIntoKeys) {
  const SplitCase& c = GetParam();
  KeySplitter splitter;
  Keys keys;
  for (const Read& read : c.reads) {
    for (std::string& key : splitter.Split(read.bytes, read.at_ms)) keys.push_back(std::move(key));
  }
  EXPECT_EQ(keys, c.keys) << c.name;
}

constexpr std::int64_t kTail = KeySplitter::kTailDropMs;

INSTANTIATE_TEST_SUITE_P(
    Cases, KeySplitterCases,
    ::testing::Values(
        SplitCase{"one byte each", {{"3\r", 0}}, {"3", "\r"}},
        SplitCase{"two digits and Enter", {{"10\r", 0}}, {"1", "0", "\r"}},
        SplitCase{"backspace in a burst", {{"0\b\r", 0}}, {"0", "\b", "\r"}},
        SplitCase{"CR LF is one Enter", {{"3\r\n", 0}}, {"3", "\r"}},
        SplitCase{"CR NUL is one Enter", {{"3\r\0"s, 0}}, {"3", "\r"}},
        SplitCase{"CR CR are two Enters", {{"\r\r\n", 0}}, {"\r", "\r"}},
        SplitCase{"lone LF is Enter", {{"3\n", 0}}, {"3", "\r"}},
        SplitCase{"LF LF are two Enters", {{"\n\n", 0}}, {"\r", "\r"}},
        SplitCase{"NUL alone is a byte", {{"\0?"s, 0}}, {"\0"s, "?"}},
        SplitCase{"LF of CR LF in the next read", {{"\r", 0}, {"\n", 10}}, {"\r"}},
        SplitCase{"LF of CR LF however late", {{"\r", 0}, {"\n", 5 * kTail}}, {"\r"}},
        SplitCase{"LF after an arrow after CR is Enter", {{"\r\x1b[A\n", 0}}, {"\r", "\x1b[A", "\r"}},
        SplitCase{"two arrows in one read", {{"\x1b[B\x1b[B", 0}}, {"\x1b[B", "\x1b[B"}},
        SplitCase{"parameters and final byte", {{"\x1b[1B\x1b[15~\x1b[1;5A", 0}}, {"\x1b[1B", "\x1b[15~", "\x1b[1;5A"}},
        SplitCase{"SS3 arrows", {{"\x1bOA\x1bOB", 0}}, {"\x1bOA", "\x1bOB"}},
        SplitCase{"SS3 and a letter", {{"\x1bOA\x1bOP", 0}}, {"\x1bOA", "\x1bOP"}},
        SplitCase{"SS3 with a parameter", {{"\x1bO5P\x1bO2A", 0}}, {"\x1bO5P", "\x1bO2A"}},
        SplitCase{"SS3 broken by a control byte is dropped", {{"\x1bO5\r", 0}}, {"\r"}},
        SplitCase{"SS3 ends only in a letter", {{"\x1bO[7", 0}}, {"7"}},
        SplitCase{"Linux console F1", {{"\x1b[[A1", 0}}, {"\x1b[[A", "1"}},
        SplitCase{"rxvt Shift key ends in $", {{"\x1b[2$3", 0}}, {"\x1b[2$", "3"}},
        SplitCase{
            "Escape before no sequence is the key Escape", {{"\x1bx\x1b\x1b[A", 0}}, {"\x1b", "x", "\x1b", "\x1b[A"}},
        SplitCase{"lone Escape held", {{"\x1b", 0}, {"", kWait - 1}}, {}},
        SplitCase{"lone Escape once its hold passed", {{"\x1b", 0}, {"", kWait}}, {"\x1b"}},
        SplitCase{"lone Escape, then a digit", {{"\x1b", 0}, {"", kWait}, {"1", 500}}, {"\x1b", "1"}},
        SplitCase{"lone Escape, then a keypad key's rest", {{"\x1b", 0}, {"", kWait}, {"[15~", 500}}, {"\x1b"}},
        SplitCase{"sequence broken by CR is dropped", {{"\x1b[12\r", 0}}, {"\r"}},
        SplitCase{"cut after ESC", {{"\x1b", 0}, {"[B", 10}}, {"\x1b[B"}},
        SplitCase{"cut after ESC [", {{"2\x1b[", 0}, {"B\r", 10}}, {"2", "\x1b[B", "\r"}},
        SplitCase{"cut in the parameters", {{"\x1b[1", 0}, {"5", 10}, {"~", 20}}, {"\x1b[15~"}},
        SplitCase{"wait counts from the last read", {{"\x1b", 0}, {"[", kWait - 1}, {"B", 2 * kWait - 2}}, {"\x1b[B"}},
        SplitCase{"held just short of the wait", {{"\x1b[", 0}, {"", kWait - 1}}, {}},
        SplitCase{"dropped once the wait passed", {{"\x1b[", 0}, {"", kWait}}, {}},
        SplitCase{"tail of a dropped sequence is dropped up to its final byte",
                  {{"\x1b[", 0}, {"", kWait}, {"2", kWait + 10}, {"~5", kWait + 20}},
                  {"5"}},
        SplitCase{"tail within the last moment", {{"\x1b[", 0}, {"", kWait}, {"2~", kWait + kTail - 1}}, {}},
        SplitCase{"no tail after it", {{"\x1b[", 0}, {"", kWait}, {"2~", kWait + kTail}}, {"2", "~"}},
        SplitCase{
            "tail of a lone Escape held too long", {{"\x1b", 0}, {"[1", kWait + 1}, {"5~2", kWait + 2}}, {"\x1b", "2"}},
        SplitCase{"tail of the Linux console's F1", {{"\x1b[[", 0}, {"A3", 2 * kWait}}, {"3"}},
        SplitCase{
            "overlong sequence is dropped with its tail", {{"\x1b[" + std::string(40, '1'), 0}, {"1;2x5", 10}}, {"5"}},
        SplitCase{"local F5 bytes from the caller are two keys", {{"\0\x3f"s, 0}}, {"\0"s, "\x3f"}}),
    [](const auto& test) { return test_support::CaseName(test.param.name); });

// An arrow and the keypad's Insert (ESC [ 2 ~, whose 2 must never reach a
// number being typed) cut at every offset, the rest coming after a gap:
// within the hold the key counts; from the hold on, no byte of its rest is a key.
// A digit typed after the key always counts.
TEST(KeySplitter, KeyCutAtEveryOffsetCountsWithinTheHoldAndLeavesNothingAfterIt) {
  for (const std::string key : {"\x1b[A", "\x1bOB", "\x1b[2~"}) {
    for (std::size_t cut = 1; cut < key.size(); ++cut) {
      for (const std::int64_t gap : {10, 399, 400, 401}) {
        KeySplitter splitter;
        Keys keys = splitter.Split(key.substr(0, cut), 1000);
        for (std::string& k : splitter.Split(key.substr(cut) + "5", 1000 + gap)) keys.push_back(std::move(k));
        // Cut after the Escape, the hold gives the Escape as a key of its own.
        const Keys late = cut == 1 ? Keys{"\x1b", "5"} : Keys{"5"};
        const Keys expected = gap < kWait ? Keys{key, "5"} : late;
        EXPECT_EQ(keys, expected) << "key " << key.substr(1) << " cut at " << cut << ", gap " << gap;
      }
    }
  }
}

TEST(KeySplitter, SaysHowLongHeldBytesMayWait) {
  KeySplitter splitter;
  EXPECT_EQ(splitter.MsUntilDue(0), -1);
  splitter.Split("\x1b[", 100);
  EXPECT_EQ(splitter.MsUntilDue(100), kWait);
  EXPECT_EQ(splitter.MsUntilDue(100 + kWait - 1), 1);
  EXPECT_EQ(splitter.MsUntilDue(100 + kWait + 5), 0);
  splitter.Split("A", 110);
  EXPECT_EQ(splitter.MsUntilDue(110), -1);
}

// A flush drops a held sequence, its rest included; the LF of a CR LF that
// the flush cut still belongs to the Enter it ended, so it cannot end the
// next prompt too.
TEST(KeySplitter, ClearDropsHeldBytesWithTheirRestButKeepsTheEnterPair) {
  KeySplitter splitter;
  splitter.Split("\x1b[", 0);
  splitter.Clear(1);
  EXPECT_EQ(splitter.MsUntilDue(1), -1);
  EXPECT_EQ(splitter.Split("B7", 2), Keys{"7"});
  splitter.Split("\r", 3);
  splitter.Clear(4);
  EXPECT_EQ(splitter.Split("\n", 5), Keys{});
  EXPECT_EQ(splitter.Split("\n", 6), Keys{"\r"});
}

}  // namespace
}  // namespace pollwick
