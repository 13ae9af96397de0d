/*
 * Runs InputLine against a simulated remote caller and compares both the returned text and the
 * bytes the caller was sent, since the two differ under most echo styles. A table row scripts the
 * caller's reads; the wait hook delivers one read whenever the door waits, so the input advances
 * without real time or threads. A row passes when the input ends exactly as its last read is used
 * up. A separate test covers the case conversion that the echo styles rely on.
 */
#include "door/session/line_input.h"

#include <gtest/gtest.h>

#include <deque>

#include "tests/support/case_name.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::SimDoorTest;

// Each string is what one read brings from the caller.
struct LineCase {
  const char* name;
  std::int16_t max_length;
  // Kept as a plain number so that a row can hold 9, which names no end mode; the enum's fixed
  // underlying type makes the later cast well defined.
  std::int16_t end_mode;
  std::string allowed;
  EchoStyle echo;
  std::vector<std::string> polls;
  std::string expected_text;
  std::string expected_echo;
  // Last and defaulted, so rows that do not test the mask can leave it out.
  char mask = '*';
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of a dump of its bytes.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class InputLineTest : public SimDoorTest, public ::testing::WithParamInterface<LineCase> {
 protected:
  InputLineTest() { GrantMinutes(60); }
};

TEST_P(InputLineTest, EndsEchoesAndFilters) {
  const LineCase& c = GetParam();
  SimCommChannel& caller = MakeRemote();
  std::deque<std::string> polls(c.polls.begin(), c.polls.end());
  platform.on_wait = [&] {
    // FAIL returns from the lambda, so front() is not called on an empty queue.
    if (polls.empty()) FAIL() << "input did not end";
    caller.Send(polls.front());
    polls.pop_front();
  };
  const std::string text =
      InputLine(door, "", c.max_length, static_cast<EndMode>(c.end_mode), c.allowed, c.echo, c.mask);
  EXPECT_EQ(text, c.expected_text);
  EXPECT_EQ(caller.Received(), c.expected_echo);
  // Catches an input that ends too early: if Enter ended mode 4 after "a", the read "b" would
  // still be queued here.
  EXPECT_TRUE(polls.empty()) << "keys left over";
}

// The order matters to the burst rows: "12" stands side by side in this string, while "13" and
// "10" do not. All three must be taken, which holds when the keys of a burst are tested one by
// one.
const std::string kDigits = "1234567890";

// In "burst too long for the room left" the limit is 3 and "a" is held, so b and c fit and d is
// dropped without an echo, leaving "abc". In "digit, backspace, Enter in one read" the 0 is shown
// and then erased, so the caller receives "0\b \b" while the text is empty. The name function at
// the end is needed because the row names contain spaces and punctuation, which GoogleTest does
// not accept in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputLineTest,
    ::testing::Values(
        LineCase{"two digits and Enter", 2, 1, kDigits, EchoStyle::kAsTyped, {"4", "2", "\r"}, "42", "42"},
        LineCase{"third digit dropped", 2, 1, kDigits, EchoStyle::kAsTyped, {"4", "2", "7", "\r"}, "42", "42"},
        LineCase{"Enter on empty input", 2, 1, kDigits, EchoStyle::kAsTyped, {"\r"}, "", ""},
        LineCase{"letter dropped silently", 2, 1, kDigits, EchoStyle::kAsTyped, {"x", "5", "\r"}, "5", "5"},
        LineCase{"mode 2 ends when full", 2, 2, "", EchoStyle::kAsTyped, {"a", "b"}, "ab", "ab"},
        LineCase{"mode 2 ends on Enter", 2, 2, "", EchoStyle::kAsTyped, {"a", "\r"}, "a", "a"},
        LineCase{"mode 3 ignores Enter until full", 2, 3, "", EchoStyle::kAsTyped, {"a", "\r", "b", "\r"}, "ab", "ab"},
        LineCase{"mode 4 ignores Enter", 2, 4, "", EchoStyle::kAsTyped, {"a", "\r", "b"}, "ab", "ab"},
        LineCase{"unknown mode is mode 1", 3, 9, "", EchoStyle::kAsTyped, {"a", "\r"}, "a", "a"},
        LineCase{"length below 1 is 1", 0, 2, "", EchoStyle::kAsTyped, {"a"}, "a", "a"},
        LineCase{"ucase echo, text as typed", 5, 1, "", EchoStyle::kUpperCase, {"a", "b", "c", "\r"}, "abc", "ABC"},
        LineCase{"lcase echo", 5, 1, "", EchoStyle::kLowerCase, {"A", "\x8e", "\r"}, "A\x8e", "a\x84"},
        LineCase{"null echo", 5, 1, "", EchoStyle::kNothing, {"a", "b", "\r"}, "ab", ""},
        LineCase{"mask echo", 5, 1, "", EchoStyle::kMask, {"a", "b", "c", "\r"}, "abc", "***", '*'},
        LineCase{"backspace on empty input", 5, 1, "", EchoStyle::kAsTyped, {"\b", "a", "\r"}, "a", "a"},
        LineCase{
            "backspace removes the last byte", 5, 1, "", EchoStyle::kAsTyped, {"a", "b", "\b", "\r"}, "a", "ab\b \b"},
        LineCase{"burst of neighbours in allowed", 2, 1, kDigits, EchoStyle::kAsTyped, {"12", "\r"}, "12", "12"},
        LineCase{"burst not neighbours in allowed", 2, 1, kDigits, EchoStyle::kAsTyped, {"13", "5", "\r"}, "13", "13"},
        LineCase{"burst starting with backspace",
                 5,
                 1,
                 "",
                 EchoStyle::kAsTyped,
                 {"a", "b", "\bxy", "\r"},
                 "axy",
                 "ab\b \bxy"},
        LineCase{"burst too long for the room left", 3, 1, "", EchoStyle::kAsTyped, {"a", "bcd", "\r"}, "abc", "abc"},
        LineCase{"digit and Enter in one read", 2, 1, kDigits, EchoStyle::kAsTyped, {"3\r"}, "3", "3"},
        LineCase{"digit and CR LF in one read", 2, 1, kDigits, EchoStyle::kAsTyped, {"3\r\n"}, "3", "3"},
        LineCase{"two digits and Enter in one read", 2, 1, kDigits, EchoStyle::kAsTyped, {"10\r"}, "10", "10"},
        LineCase{"digit, backspace, Enter in one read", 2, 1, kDigits, EchoStyle::kAsTyped, {"0\b\r"}, "", "0\b \b"},
        LineCase{"keypad sequence leaves no digits", 2, 1, kDigits, EchoStyle::kAsTyped, {"\x1b[15~7\r"}, "7", "7"},
        LineCase{"mask echo once per byte of a burst", 5, 1, "", EchoStyle::kMask, {"xyz", "\r"}, "xyz", "###", '#'},
        LineCase{
            "cursor key sequence is not a digit", 2, 1, kDigits, EchoStyle::kAsTyped, {"\x1b[A", "7", "\r"}, "7", "7"}),
    [](const auto& test) { return test_support::CaseName(test.param.name); });

// The seven pairs are checked in both directions, with a and z as the ends of the plain range and
// '!' as a byte that must stay as it is.
TEST(CaseConversionTest, CoversTheCodePage437LetterPairs) {
  EXPECT_EQ(UpperCaseCp437("abz\x84\x94\x81\x82\xa4\x86\x87!"), "ABZ\x8e\x99\x9a\x90\xa5\x8f\x80!");
  EXPECT_EQ(LowerCaseCp437("ABZ\x8e\x99\x9a\x90\xa5\x8f\x80!"), "abz\x84\x94\x81\x82\xa4\x86\x87!");
}

}  // namespace
}  // namespace pollwick
