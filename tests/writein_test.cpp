// Answers callers add to a writein poll, as callers on two nodes meet them:
// each node has its own copy of the configuration, the answer lands in the
// poll's answer file (never in a configuration), is counted like any other
// choice, and the next caller sees it and may vote for it by typing it again
// in another letter case. A poll that cannot take an answer shows no entry
// and tells the sysop why.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/door_process.h"
#include "tests/support/case_name.h"

namespace pollwick::process_testing {
namespace {

const std::string kDown = "\x1b[B";
const std::string kAddEntry = " Add your own answer ";
// Entries of up to 8 characters: the list's column is ceil((80 - 10) / 2) - 1 = 34.
constexpr std::size_t kMenuColumn = 34;

struct WriteInCase {
  const char* label;
  bool ansi;
  bool utf8_config;
};

void PrintTo(const WriteInCase& c, std::ostream* out) { *out << c.label; }

PollSetup WriteInPoll(bool utf8) {
  PollSetup poll;
  poll.option_line = "WriteIn";
  poll.title = utf8 ? "Caf\xC3\xA9 or tea?" : "Coffee or tea?";
  poll.choices = {"Tea", utf8 ? "Cr\xC3\xA8me!" : "Coffee"};
  return poll;
}

class Caller {
 public:
  Caller(DoorProcess& door, bool ansi) : door_(door), ansi_(ansi) {}

  // Takes the entry at `position` of the list (1-based) once the list is shown.
  void Take(int position) {
    if (ansi_) {
      ASSERT_TRUE(door_.WaitForCaller(Color(0, 7) + " Tea "));
      std::string keys;
      for (int i = 1; i < position; ++i) keys += kDown;
      Send(keys + "\r");
    } else {
      ASSERT_TRUE(door_.WaitForCaller("Select a Number: "));
      Send(std::to_string(position) + "\r");
    }
  }

  // The answer prompt below a list of `rows` entries, then the answer.
  void Answer(std::size_t rows, const std::string& answer) {
    const std::string prompt = ansi_ ? "\x1b[" + std::to_string(8 + rows) + ";" + std::to_string(kMenuColumn) + "H" +
                                           Color(7, 0) + "Your answer: "
                                     : "\r\n" + Spaces(kMenuColumn - 2) + "Your answer: ";
    ASSERT_TRUE(door_.WaitForCaller(prompt));
    Send(answer + "\r");
  }

 private:
  void Send(const std::string& keys) {
    PumpFor(kPromptSettle);
    door_.caller().Send(keys);
  }

  DoorProcess& door_;
  bool ansi_;
};

class WriteIn : public ::testing::TestWithParam<WriteInCase> {};

TEST_P(WriteIn, AnswerAddedOnOneNodeIsAChoiceOnTheOther) {
  const WriteInCase& c = GetParam();
  ScratchDir dir;
  const PollSetup poll = WriteInPoll(c.utf8_config);
  dir.WriteLines("node1.cfg", poll.ConfigLines());
  dir.WriteLines("node2.cfg", poll.ConfigLines());
  const std::string config = dir.Read("node1.cfg").value_or("");
  const std::string second = c.utf8_config ? " Cr\x8Ame! " : " Coffee ";

  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JOHN Q. PUBLIC", "Springfield", c.ansi));
  {
    DoorProcess door(dir, {.args = {"node1.cfg"}, .caller = CallerLine::kPty});
    Caller caller(door, c.ansi);
    if (!c.ansi) {
      ASSERT_TRUE(door.WaitForCaller(Spaces(kMenuColumn) + "2) " + second + "\r\n" + Spaces(kMenuColumn) + "3) " +
                                     kAddEntry + "\r\n"));
    }
    ASSERT_NO_FATAL_FAILURE(caller.Take(3));
    ASSERT_NO_FATAL_FAILURE(caller.Answer(3, "Caf\x82"));
    ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
    EXPECT_EQ(door.WaitExit(), 0);
    EXPECT_NE(door.Stderr().find("pollwick: choice 3 added by John Q. Public: Caf\\x82\n"), std::string::npos)
        << door.Stderr();
  }
  EXPECT_EQ(dir.Read("poll.add"), "3\t" + TodayDate() + "\tJohn Q. Public\tCaf\x82\r\n");
  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({0, 0, 1}));
  EXPECT_EQ(dir.Read("node1.cfg"), config);
  EXPECT_NE(dir.Read(poll.tabulation_plain).value_or("").find("Caf\x82"), std::string::npos);

  // The next caller, on the other node: an empty answer brings the list
  // back; the same answer in other letters and blanks is a vote for it.
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Shelbyville", c.ansi));
  {
    DoorProcess door(dir, {.args = {"node2.cfg"}, .caller = CallerLine::kPty});
    Caller caller(door, c.ansi);
    if (c.ansi) {
      ASSERT_TRUE(door.WaitForCaller("\x1b[10;34H" + Color(8, 0) + "[" + Color(3, 0) + " Caf\x82 "));
    } else {
      ASSERT_TRUE(door.WaitForCaller(Spaces(kMenuColumn) + "3)  Caf\x82 \r\n" + Spaces(kMenuColumn) + "4) " +
                                     kAddEntry + "\r\n"));
    }
    ASSERT_NO_FATAL_FAILURE(caller.Take(4));
    ASSERT_NO_FATAL_FAILURE(caller.Answer(4, "   "));
    ASSERT_NO_FATAL_FAILURE(caller.Take(4));
    ASSERT_NO_FATAL_FAILURE(caller.Answer(4, "  caf\x90 "));
    ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
    EXPECT_EQ(door.WaitExit(), 0);
    EXPECT_EQ(door.Stderr().find("added by"), std::string::npos) << door.Stderr();
  }
  EXPECT_EQ(dir.Read("poll.add"), "3\t" + TodayDate() + "\tJohn Q. Public\tCaf\x82\r\n");
  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({0, 0, 2}));
  EXPECT_EQ(dir.Read("node2.cfg"), config);

  // The sysop reviews the added answers with --check.
  DoorProcess check(dir, {.args = {"--check", "node2.cfg"}, .caller = CallerLine::kPty});
  EXPECT_EQ(check.WaitExit(), 0);
  PumpUntilQuiet();
  EXPECT_NE(check.sysop().Received().find("poll.add, choice 3 added by John Q. Public on " + TodayDate() + ": Café"),
            std::string::npos)
      << check.sysop().Received();
}

INSTANTIATE_TEST_SUITE_P(Callers, WriteIn,
                         ::testing::Values(WriteInCase{"plain", false, false}, WriteInCase{"ANSI", true, false},
                                           WriteInCase{"plain UTF-8 config", false, true},
                                           WriteInCase{"ANSI UTF-8 config", true, true}),
                         [](const auto& test) { return test_support::CaseName(test.param.label); });

// A changed vote may not add an answer: the entry is not shown.
TEST(WriteInChangedVote, BallotHasNoEntry) {
  ScratchDir dir;
  const PollSetup poll = WriteInPoll(false);
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JOHN Q. PUBLIC", "Springfield", false));
  dir.Write(poll.VoterFile(), VoterFileBytes({{"John Q. Public", "12-01-2026", 1}}));
  dir.Write(poll.TallyFile(), TallyBytes({1, 0}));
  DoorProcess door(dir, {.args = {"poll.cfg", "/C"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller("Change your vote? (Y/N) "));
  PumpFor(kPromptSettle);
  door.caller().Send("y");
  ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
  PumpFor(kPromptSettle);
  door.caller().Send("2\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.caller().Received().find("Add your own answer"), std::string::npos);
  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({0, 1}));
}

struct NoEntryCase {
  const char* label;
  std::vector<std::string> choices;
  std::vector<int> counts;  // the tally file; empty for none
  std::vector<Vote> votes;  // the voter file
  std::string note;         // why no answer can be added
};

void PrintTo(const NoEntryCase& c, std::ostream* out) { *out << c.label; }

class WriteInNoEntry : public ::testing::TestWithParam<NoEntryCase> {};

TEST_P(WriteInNoEntry, BallotHasNoEntryAndTheSysopIsTold) {
  const NoEntryCase& c = GetParam();
  ScratchDir dir;
  PollSetup poll;
  poll.option_line = "writein";
  poll.choices = c.choices;
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JOHN Q. PUBLIC", "Springfield", false));
  if (!c.counts.empty()) dir.Write(poll.TallyFile(), TallyBytes(c.counts));
  if (!c.votes.empty()) dir.Write(poll.VoterFile(), VoterFileBytes(c.votes));
  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
  PumpFor(kPromptSettle);
  door.caller().Send("1\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.caller().Received().find("Add your own answer"), std::string::npos);
  EXPECT_NE(door.Stderr().find("pollwick: writein: callers cannot add an answer now: " + c.note + "\n"),
            std::string::npos)
      << door.Stderr();
  EXPECT_FALSE(dir.Exists("poll.add"));
}

INSTANTIATE_TEST_SUITE_P(
    Polls, WriteInNoEntry,
    ::testing::Values(
        NoEntryCase{
            "ten choices", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, {}, {}, "the poll has 10 choices"},
        NoEntryCase{"blank choice line",
                    {"Yes", "", "No"},
                    {1},
                    {{"Earlier Caller", "01-01-2000", 1}},
                    "choice line 16 is blank"},
        NoEntryCase{"a count at the next number",
                    {"Yes", "No"},
                    {0, 0, 1},
                    {},
                    "the tally or voter file holds votes for choice 3, which no choice has"},
        NoEntryCase{"a record at the next number",
                    {"Yes", "No"},
                    {1, 0},
                    {{"Earlier Caller", "01-01-2000", 1}, {"Odd Record", "01-01-2000", 3}},
                    "the tally or voter file holds votes for choice 3, which no choice has"}),
    [](const auto& test) { return test_support::CaseName(test.param.label); });

}  // namespace
}  // namespace pollwick::process_testing
