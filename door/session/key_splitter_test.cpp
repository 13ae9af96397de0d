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

INSTANTIATE_TEST_SUITE_P(
    Cases, KeySplitterCases,
    ::testing::Values(
        SplitCase{"one byte each", {{"3\r", 0}}, {"3", "\r"}},
        SplitCase{"two digits and Enter", {{"10\r", 0}}, {"1", "0", "\r"}},
        SplitCase{"backspace in a burst", {{"0\b\r", 0}}, {"0", "\b", "\r"}},
        SplitCase{"CR LF is one Enter", {{"3\r\n", 0}}, {"3", "\r"}},
        SplitCase{"CR NUL is one Enter", {{"3\r\0"s, 0}}, {"3", "\r"}},
        SplitCase{"CR CR are two Enters", {{"\r\r\n", 0}}, {"\r", "\r"}},
        SplitCase{"LF alone is a byte", {{"\n", 0}}, {"\n"}},
        SplitCase{"NUL alone is a byte", {{"\0?"s, 0}}, {"\0"s, "?"}},
        SplitCase{"LF of CR LF in the next read", {{"\r", 0}, {"\n", 10}}, {"\r"}},
        SplitCase{"late LF is its own key", {{"\r", 0}, {"\n", kWait}}, {"\r", "\n"}},
        SplitCase{"two arrows in one read", {{"\x1b[B\x1b[B", 0}}, {"\x1b[B", "\x1b[B"}},
        SplitCase{"parameters and final byte", {{"\x1b[1B\x1b[15~\x1b[1;5A", 0}}, {"\x1b[1B", "\x1b[15~", "\x1b[1;5A"}},
        SplitCase{"SS3 and a letter", {{"\x1bOA\x1bOP", 0}}, {"\x1bOA", "\x1bOP"}},
        SplitCase{"SS3 with a parameter", {{"\x1bO5P\x1bO2A", 0}}, {"\x1bO5P", "\x1bO2A"}},
        SplitCase{"SS3 broken by a control byte", {{"\x1bO5\r", 0}}, {"\x1b", "O", "5", "\r"}},
        SplitCase{"SS3 ends only in a letter", {{"\x1bO[", 0}}, {"\x1b", "O", "["}},
        SplitCase{"Linux console F1", {{"\x1b[[A1", 0}}, {"\x1b[[A", "1"}},
        SplitCase{"rxvt Shift key ends in $", {{"\x1b[2$3", 0}}, {"\x1b[2$", "3"}},
        SplitCase{"Escape then a letter", {{"\x1bx", 0}}, {"\x1b", "x"}},
        SplitCase{"sequence broken by CR", {{"\x1b[1\r", 0}}, {"\x1b", "[", "1", "\r"}},
        SplitCase{"cut after ESC", {{"\x1b", 0}, {"[B", 10}}, {"\x1b[B"}},
        SplitCase{"cut after ESC [", {{"2\x1b[", 0}, {"B\r", 10}}, {"2", "\x1b[B", "\r"}},
        SplitCase{"cut in the parameters", {{"\x1b[1", 0}, {"5", 10}, {"~", 20}}, {"\x1b[15~"}},
        SplitCase{"wait counts from the last read", {{"\x1b", 0}, {"[", kWait - 1}, {"B", 2 * kWait - 2}}, {"\x1b[B"}},
        SplitCase{"held just short of the wait", {{"\x1b[", 0}, {"", kWait - 1}}, {}},
        SplitCase{"given as bytes once the wait passed", {{"\x1b[", 0}, {"", kWait}}, {"\x1b", "["}},
        SplitCase{"a late byte completes nothing", {{"\x1b", 0}, {"[B", kWait}}, {"\x1b", "[", "B"}},
        SplitCase{"overlong sequence is noise",
                  {{"\x1b[" + std::string(40, '1') + "x", 0}},
                  [] {
                    Keys keys{"\x1b", "["};
                    for (int i = 0; i < 40; ++i) keys.push_back("1");
                    keys.push_back("x");
                    return keys;
                  }()},
        SplitCase{"local F5 bytes from the caller are two keys", {{"\0\x3f"s, 0}}, {"\0"s, "\x3f"}}),
    [](const auto& test) { return test_support::CaseName(test.param.name); });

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

TEST(KeySplitter, ClearDropsHeldBytesAndTheEnterPair) {
  KeySplitter splitter;
  splitter.Split("\x1b[", 0);
  splitter.Clear();
  EXPECT_EQ(splitter.MsUntilDue(0), -1);
  EXPECT_EQ(splitter.Split("B", 1), Keys{"B"});
  splitter.Split("\r", 2);
  splitter.Clear();
  EXPECT_EQ(splitter.Split("\n", 3), Keys{"\n"});
}

}  // namespace
}  // namespace pollwick
