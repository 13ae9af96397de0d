// Callers whose keys arrive bundled: a line-mode telnet client sends a digit
// and CR LF in one packet, a terminal two arrows at once. Each burst goes out
// in one write, on a serial line (a pty) and on standard I/O; the vote the
// door records shows that every key of it counted.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/door_process.h"
#include "tests/support/sysop_lines.h"

namespace pollwick::process_testing {
namespace {

using test_support::NewPollLine;
using test_support::NoScreenLine;

PollSetup TenChoicePoll() {
  PollSetup poll;
  poll.choices = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten"};
  return poll;
}

// The vote recorded: one voter record for the caller and one count in the tally.
void ExpectVote(const ScratchDir& dir, const PollSetup& poll, const std::string& name, int choice) {
  const std::optional<std::string> voters = dir.Read(poll.VoterFile());
  ASSERT_TRUE(voters.has_value()) << "no voter file";
  const std::vector<Vote> records = ParseVoterFile(*voters);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, name);
  EXPECT_EQ(records[0].choice, choice);
  std::vector<int> counts(poll.choices.size(), 0);
  counts[static_cast<std::size_t>(choice - 1)] = 1;
  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes(counts));
}

struct BurstCase {
  std::string label;
  CallerLine line;
  bool ansi;
  std::vector<std::string> bursts;  // each in one write, after the last one's effect showed
  int vote;
};

void PrintTo(const BurstCase& c, std::ostream* out) { *out << c.label; }

class KeyBurst : public ::testing::TestWithParam<BurstCase> {};

TEST_P(KeyBurst, EveryKeyOfTheBurstCounts) {
  const BurstCase& c = GetParam();
  ScratchDir dir;
  const PollSetup poll = TenChoicePoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "BURST CALLER", "Hometown", c.ansi));

  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = c.line});
  // Plain: the prompt; ANSI: the highlighted first entry of the list.
  const std::string ready = c.ansi ? std::string("\x1b[0;30;47m One ") : std::string("Select a Number: ");
  ASSERT_TRUE(door.WaitForCaller(ready));
  for (const std::string& burst : c.bursts) {
    PumpFor(kPromptSettle);
    door.caller().Send(burst);
    if (&burst != &c.bursts.back()) {
      ASSERT_TRUE(door.WaitForCaller(ready)) << "after " << Printable(burst);
    }
  }
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);
  ExpectVote(dir, poll, "Burst Caller", c.vote);
  EXPECT_EQ(door.Stderr(), NewPollLine(dir.path()) + NoScreenLine(dir.path(), "poll.asc"));
}

std::vector<BurstCase> Cases() {
  std::vector<BurstCase> cases;
  for (const CallerLine line : {CallerLine::kPty, CallerLine::kStdio}) {
    const std::string on = line == CallerLine::kPty ? "Serial" : "Stdio";
    auto add = [&](const std::string& label, bool ansi, std::vector<std::string> bursts, int vote) {
      cases.push_back({on + label, line, ansi, std::move(bursts), vote});
    };
    add("PlainDigitAndCr", false, {"3\r"}, 3);
    add("PlainDigitAndCrLf", false, {"3\r\n"}, 3);
    add("PlainDigitAndLoneLf", false, {"3\n"}, 3);
    add("PlainTwoDigitsAndCr", false, {"10\r"}, 10);
    add("PlainDigitBackspaceCrIsEmpty", false, {"0\b\r", "2\r"}, 2);
    // "35" would be out of range: only a backspace that works leaves the 5.
    add("PlainBackspaceReplacesTheDigit", false, {"3\b5\r"}, 5);
    add("PlainDelIsBackspace", false,
        {"4\x7f"
         "5\r"},
        5);
    add("AnsiTwoArrowsAndCr", true, {"\x1b[B\x1b[B\r"}, 3);
    add("AnsiArrowsAndCrLf", true, {"\x1b[B\x1b[B\x1b[A\r\n"}, 2);
    add("AnsiApplicationModeArrowsAndLoneLf", true, {"\x1bOB\x1bOB\x1bOA\n"}, 2);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Bursts, KeyBurst, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return test.param.label; });

struct CutCase {
  std::string label;
  CallerLine line;
  bool ansi;
  std::string first;   // the start of the key
  Milliseconds gap;    // before the rest
  std::string second;  // the rest, and the keys after it
  int vote;
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.label; }

class CutSequence : public ::testing::TestWithParam<CutCase> {};

// A key cut by a slow network: within the hold it counts as the key; held
// too long it is dropped, and the rest of it when it comes, so the keypad's
// Insert (ESC [ 2 ~) never puts a 2 into the number being typed.
TEST_P(CutSequence, CountsAsTheKeyOrLeavesNothing) {
  const CutCase& c = GetParam();
  ScratchDir dir;
  const PollSetup poll = TenChoicePoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "CUT CALLER", "Hometown", c.ansi));

  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = c.line});
  ASSERT_TRUE(door.WaitForCaller(c.ansi ? "\x1b[0;30;47m One " : "Select a Number: "));
  PumpFor(kPromptSettle);
  door.caller().Send(c.first);
  PumpFor(c.gap);
  door.caller().Send(c.second);
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);
  ExpectVote(dir, poll, "Cut Caller", c.vote);
  // The arrow moved the bar once; no byte of the Insert key was echoed.
  EXPECT_EQ(door.caller().Received().find("\x1b[0;30;47m Three "), std::string::npos);
  EXPECT_EQ(door.caller().Received().find("Select a Number: 2"), std::string::npos);
}

std::vector<CutCase> CutCases() {
  std::vector<CutCase> cases;
  for (const CallerLine line : {CallerLine::kPty, CallerLine::kStdio}) {
    const std::string on = line == CallerLine::kPty ? "Serial" : "Stdio";
    cases.push_back({on + "ArrowCut10msCounts", line, true, "\x1b[", Milliseconds{10}, "B\r", 2});
    cases.push_back({on + "ArrowCut100msCounts", line, true, "\x1b[", Milliseconds{100}, "B\r", 2});
    cases.push_back({on + "InsertCut100msIsOneKey", line, false, "\x1b[2", Milliseconds{100}, "~5\r", 5});
    cases.push_back({on + "InsertCut1000msLeaksNothing", line, false, "\x1b[2", Milliseconds{1000}, "~5\r", 5});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lines, CutSequence, ::testing::ValuesIn(CutCases()),
                         [](const auto& test) { return test.param.label; });

class Paste : public ::testing::TestWithParam<CallerLine> {};

// A page pasted at the prompt is more than the receive buffer holds: the
// rest is dropped and the call goes on to the vote typed after it.
TEST_P(Paste, OverflowDropsTheRestAndTheCallGoesOn) {
  ScratchDir dir;
  const PollSetup poll = TenChoicePoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "PASTE CALLER", "Hometown", false));

  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = GetParam()});
  ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
  PumpFor(kPromptSettle);
  door.caller().Send(std::string(5000, 'x'));
  PumpFor(Milliseconds{500});
  door.caller().Send("2\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);
  ExpectVote(dir, poll, "Paste Caller", 2);
  EXPECT_FALSE(dir.Exists("error.log"));
  EXPECT_EQ(door.Stderr(), NewPollLine(dir.path()) + NoScreenLine(dir.path(), "poll.asc"));
}

INSTANTIATE_TEST_SUITE_P(Lines, Paste, ::testing::Values(CallerLine::kPty, CallerLine::kStdio),
                         [](const auto& test) { return test.param == CallerLine::kPty ? "Serial" : "Stdio"; });

// A caller on standard I/O whose drop file is missing never gets the sysop's
// session: the door fails at once, tells the sysop why, and the caller sees nothing.
TEST(StdioCaller, MissingDropFileIsAFailureNotTheLocalSession) {
  ScratchDir dir;
  const PollSetup poll = TenChoicePoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());

  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kStdio});
  EXPECT_EQ(door.WaitExit(), 10);
  PumpUntilQuiet();
  EXPECT_EQ(door.Stderr(),
            "pollwick: drop file DOOR.SYS: no such file; a caller on standard input and output never gets the "
            "local session (/L starts it)\n");
  EXPECT_EQ(Printable(door.caller().Received()), "");
  EXPECT_FALSE(dir.Exists(poll.VoterFile()));
  ExpectNothingVoted(dir, poll);
}

}  // namespace
}  // namespace pollwick::process_testing
