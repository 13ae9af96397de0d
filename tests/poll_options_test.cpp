// A poll's options on configuration line 5, as callers meet them: a poll past
// its closing date shows its results and takes no vote, a poll above the
// caller's security level turns the caller away, both without making a file;
// a poll closing tomorrow votes as any other. Dates are written from the
// day of the run, so the tests hold on any day.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/door_process.h"
#include "tests/support/case_name.h"

namespace pollwick::process_testing {
namespace {

// Written in capitals, as a drop file gives it, while the voter records in these tests hold "John
// Q. Public". The tests that expect the caller's earlier vote to be found therefore also show that
// names match whatever their case.
const std::string kCaller = "JOHN Q. PUBLIC";

// The day `offset` days from today, local time, in strftime's form.
std::string Day(int offset, const char* form) {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // The day may leave the month here: on 1 March an offset of -1 gives day 0, which mktime() below
  // turns into the last day of February. strftime() must run after that call, or it would print
  // the raw field.
  local.tm_mday += offset;
  // If the clocks changed between today and the target day, mktime() may move the hour by one.
  // From noon that stays within the same date; from just after midnight it could fall into the day
  // before.
  local.tm_hour = 12;  // away from a change of summer time
  mktime(&local);
  char text[16];
  // strftime() returns the length without the closing null, which is just what the string
  // constructor needs. Both forms in use give 10 characters, well within the 16; a longer result
  // would return 0 and yield an empty string.
  return std::string(text, strftime(text, sizeof text, form, &local));
}
// The form with the year first is what the option line takes and what the JSON holds; callers and
// the sysop's check read the month-first form of DoorDay().
std::string IsoDay(int offset) { return Day(offset, "%Y-%m-%d"); }
std::string DoorDay(int offset) { return Day(offset, "%m-%d-%Y"); }

// Three choices mean three counts in each tally: a single vote for "Yes" is {1, 0, 0}. Whatever is
// not set here keeps PollSetup's default, so a booth test must give each poll its own base name
// and title.
PollSetup OptionPoll(const std::string& option_line) {
  PollSetup poll;
  poll.option_line = option_line;
  poll.choices = {"Yes", "No", "Only at night"};
  return poll;
}

// A failed ASSERT leaves only this helper, not the test that called it. Callers wrap it in
// ASSERT_NO_FATAL_FAILURE so that the test stops too, instead of waiting on a door that never got
// its key.
void PressAKey(DoorProcess& door) {
  ASSERT_TRUE(door.WaitForCaller("Press a key"));
  PumpFor(kPromptSettle);
  door.caller().Send(" ");
}

struct ClosingCase {
  const char* label;
  int closes;  // days from today
  bool ansi;
  // Stated in the table, not worked out from closes, so the table itself carries the rule under
  // test: -1 and 0 have ended, 1 has not.
  bool ended;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as the
// struct. Failures then show the label instead of raw bytes.
void PrintTo(const ClosingCase& c, std::ostream* out) { *out << c.label; }

class ClosingDate : public ::testing::TestWithParam<ClosingCase> {};

// From 00:00 of the closing date the caller gets the results page under the
// closing line, with no ballot and no file made; before it, the ballot.
TEST_P(ClosingDate, EndsThePollFromThatDay) {
  const ClosingCase& c = GetParam();
  ScratchDir dir;
  const PollSetup poll = OptionPoll("closes=" + IsoDay(c.closes));
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", kCaller, "Springfield", c.ansi));
  // Taken after the poll and drop files are written and before the door starts, so an equal list
  // at the end means the door left no new file behind. Only names are compared, not contents.
  const std::vector<std::string> before = dir.Names();
  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
  if (!c.ended) {
    // An ANSI caller gets a bar that starts on the first choice, so Enter alone takes "Yes"; a
    // plain caller types its number. Both ways must give the same tally.
    ASSERT_TRUE(door.WaitForCaller(c.ansi ? Color(0, 7) + " Yes " : "Select a Number: "));
    PumpFor(kPromptSettle);
    door.caller().Send(c.ansi ? "\r" : "1\r");
    ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
    EXPECT_EQ(door.WaitExit(), 0);
    EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({1, 0, 0}));
    return;
  }
  const std::string clear = c.ansi ? std::string(kAnsiClear) : "\x0c";
  // Clear code, closing line and title are matched as one string, so nothing may come between
  // them. The title's colour belongs after the line break and is sent to ANSI callers only.
  ASSERT_TRUE(door.WaitForCaller(clear + "This poll closed on " + DoorDay(c.closes) + ".\r\n" +
                                 (c.ansi ? Color(14, 0) : "") + poll.title + "\r\n\r\n"));
  // The last choice in the list, so the results have been shown to their end before a key is
  // pressed.
  ASSERT_TRUE(door.WaitForCaller("Only at night"));
  ASSERT_NO_FATAL_FAILURE(PressAKey(door));
  EXPECT_EQ(door.WaitExit(), 0);
  // Absence is checked once the door has exited; earlier, the text might merely not have been sent
  // yet. "Your vote" must be missing as well, since this caller has no voter record.
  EXPECT_EQ(door.caller().Received().find("Select a Number"), std::string::npos);
  EXPECT_EQ(door.caller().Received().find("Your vote"), std::string::npos);
  EXPECT_EQ(dir.Names(), before);
}

// GoogleTest allows only letters, digits and underscores in a parameter's name, and these labels
// hold spaces, so they go through CaseName().
INSTANTIATE_TEST_SUITE_P(
    Days, ClosingDate,
    ::testing::Values(ClosingCase{"yesterday plain", -1, false, true}, ClosingCase{"yesterday ANSI", -1, true, true},
                      ClosingCase{"today plain", 0, false, true}, ClosingCase{"today ANSI", 0, true, true},
                      ClosingCase{"tomorrow plain", 1, false, false}, ClosingCase{"tomorrow ANSI", 1, true, false}),
    [](const auto& test) { return test_support::CaseName(test.param.label); });

// A caller who voted sees the vote under the results; /C asks nothing, and
// the files stay as they were. /R still publishes, saying the poll ended.
TEST(ClosingDate, VoterSeesTheVoteAndNoChangeQuestionThenWebSaysEnded) {
  ScratchDir dir;
  // The capital C is deliberate test input: option names are accepted in either case.
  const PollSetup poll = OptionPoll("Closes=" + IsoDay(-1));
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", kCaller, "Springfield", false));
  // Choices in voter records count from 1, so 2 is "No". Two such voters agree with the tally of
  // {0, 2, 0} written below.
  const std::string voters = VoterFileBytes({{"John Q. Public", "12-01-2026", 2}, {"Jane Doe", "12-02-2026", 2}});
  dir.Write(poll.VoterFile(), voters);
  dir.Write(poll.TallyFile(), TallyBytes({0, 2, 0}));
  dir.Write(poll.base_name + ".lck", "");
  {
    // The inner block ends this door before its files are read and before the /R run starts in the
    // same directory.
    DoorProcess door(dir, {.args = {"poll.cfg", "/C"}, .caller = CallerLine::kPty});
    // A hex escape swallows every hex digit that follows it. The T ends this one, but a text
    // starting with a digit or a letter from A to F would need its literal split after \x0c.
    ASSERT_TRUE(door.WaitForCaller("\x0cThis poll closed on " + DoorDay(-1) + ".\r\n"));
    ASSERT_TRUE(door.WaitForCaller("\r\n\r\nYour vote: 2) No\r\n"));
    ASSERT_NO_FATAL_FAILURE(PressAKey(door));
    EXPECT_EQ(door.WaitExit(), 0);
    EXPECT_EQ(door.caller().Received().find("Change your vote?"), std::string::npos);
  }
  EXPECT_EQ(dir.Read(poll.VoterFile()), voters);
  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({0, 2, 0}));

  std::filesystem::create_directory(dir.path() / "web");
  DoorProcess rebuild(
      dir, {.args = {"poll.cfg", "/R"}, .sysop_pty = false, .environment = {"POLLWICK_WEB=" + dir.PathOf("web")}});
  EXPECT_EQ(rebuild.WaitExit(), 0);
  // A missing file becomes an empty string, so the search below fails as a normal expectation
  // instead of throwing.
  const std::string json = dir.Read("web/poll.json").value_or("");
  // The match spans both fields with their commas, so it also fixes their order and the year-first
  // date.
  EXPECT_NE(json.find(", \"closes\": \"" + IsoDay(-1) + "\", \"ended\": true,"), std::string::npos) << json;
  EXPECT_NE(dir.Read("web/poll.html").value_or("").find("Voting closed on"), std::string::npos);
  EXPECT_TRUE(dir.Exists("results.txt"));
}

// A booth: the ended poll's row says so and shows the same page, then the
// menu; the open poll beside it votes.
class EndedInABooth : public ::testing::TestWithParam<bool> {};

TEST_P(EndedInABooth, MarksTheEndedPollAndShowsItsResults) {
  const bool ansi = GetParam();
  ScratchDir dir;
  PollSetup ended = OptionPoll("closes=" + IsoDay(-1));
  // The poll's files are named from this, ended.log and ended.tab among them, so two polls in one
  // directory need different base names.
  ended.base_name = "ended";
  ended.title = "Last year's poll";
  PollSetup open = OptionPoll("closes=" + IsoDay(1));
  open.base_name = "open";
  open.title = "This week's poll";
  dir.WriteLines("ended.cfg", ended.ConfigLines());
  dir.WriteLines("open.cfg", open.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", kCaller, "Springfield", ansi));
  DoorProcess door(dir, {.args = {"ended.cfg", "open.cfg"}, .caller = CallerLine::kPty});
  const std::string prompt = ansi ? "Select a poll, or press Q to leave: " : "Select a poll, or press Enter to leave: ";
  // Used three times: for the ended poll, the open poll and leaving. A failed ASSERT returns from
  // the lambda only, hence the wrapper at each call.
  const auto choose = [&](const std::string& keys) {
    ASSERT_TRUE(door.WaitForCaller(prompt));
    PumpFor(kPromptSettle);
    door.caller().Send(keys);
  };
  ASSERT_TRUE(door.WaitForCaller(" 1) Last year's poll (ended)\r\n"));
  // Matched up to the line break, so a mark after the open poll's title would fail the test.
  ASSERT_TRUE(door.WaitForCaller(" 2) This week's poll\r\n"));
  ASSERT_NO_FATAL_FAILURE(choose("1\r"));
  const std::string clear = ansi ? std::string(kAnsiClear) : "\x0c";
  ASSERT_TRUE(door.WaitForCaller(clear + "This poll closed on " + DoorDay(-1) + ".\r\n" + (ansi ? Color(14, 0) : "") +
                                 "Last year's poll\r\n"));
  ASSERT_NO_FATAL_FAILURE(PressAKey(door));
  ASSERT_NO_FATAL_FAILURE(choose("2\r"));
  ASSERT_TRUE(door.WaitForCaller(ansi ? Color(0, 7) + " Yes " : "Select a Number: "));
  PumpFor(kPromptSettle);
  // Two Down keys move the bar from "Yes" past "No" to "Only at night", the same third choice a
  // plain caller picks with 3.
  door.caller().Send(ansi ? "\x1b[B\x1b[B\r" : "3\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  ASSERT_NO_FATAL_FAILURE(choose(ansi ? "q" : "\r"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_FALSE(dir.Exists("ended.log") || dir.Exists("ended.tab") || dir.Exists("ended.lck"));
  EXPECT_EQ(dir.Read("open.tab"), TallyBytes({0, 0, 1}));
}

INSTANTIATE_TEST_SUITE_P(Callers, EndedInABooth, ::testing::Bool(),
                         [](const auto& test) { return std::string(test.param ? "Ansi" : "Plain"); });

// The four drop-file kinds, each with its level line, below, at and above
// the poll's level of 20.
struct LevelCase {
  const char* label;
  const char* drop_file;
  const char* kind;
  std::vector<std::string> lines;
  std::size_t level_line;  // 1-based
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.label; }

// The eighth entry is the level; the test overwrites its "30" before the file is written, so that
// value never reaches the door.
std::vector<std::string> Door32SysLines() {
  return {"1", "0", "38400", "Test BBS", "12", kCaller, "jqp", "30", "60", "0", "3"};
}

class SecurityLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(SecurityLevel, OnlyCallersAtThePollsLevelAreAskedToVote) {
  const LevelCase& c = GetParam();
  // One below, exactly at and one above the limit, which shows that the limit itself is let in.
  // Each pass has its own directory, so the vote cast at 20 cannot affect the pass at 21.
  for (const int level : {19, 20, 21}) {
    SCOPED_TRACE(level);
    ScratchDir dir;
    PollSetup poll = OptionPoll("level=20");
    poll.drop_file = c.drop_file;
    poll.drop_kind = c.kind;
    dir.WriteLines("poll.cfg", poll.ConfigLines());
    std::vector<std::string> drop = c.lines;
    drop[c.level_line - 1] = std::to_string(level);
    dir.WriteLines(c.drop_file, drop);
    const std::vector<std::string> before = dir.Names();
    DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
    if (level < 20) {
      ASSERT_TRUE(door.WaitForCaller("\x0cThis poll is for callers of level 20 and above.\r\n"));
      ASSERT_NO_FATAL_FAILURE(PressAKey(door));
      EXPECT_EQ(door.WaitExit(), 0);
      EXPECT_EQ(dir.Names(), before);
    } else {
      ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
      PumpFor(kPromptSettle);
      door.caller().Send("2\r");
      ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
      EXPECT_EQ(door.WaitExit(), 0);
      EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({0, 1, 0}));
    }
  }
}

// The test waits for the numbered prompt, so each of these drop files must describe a caller
// without ANSI.
INSTANTIATE_TEST_SUITE_P(
    DropFiles, SecurityLevel,
    ::testing::Values(LevelCase{"DOOR.SYS", "DOOR.SYS", "1", DoorSysLines("COM1:", kCaller, "Here", false), 15},
                      LevelCase{"DORINFO", "DORINFO1.DEF", "2", DorInfoLines("JOHN", "PUBLIC", "Here", false), 11},
                      LevelCase{"CHAIN.TXT", "CHAIN.TXT", "3", ChainTxtLines(kCaller, false), 11},
                      LevelCase{"DOOR32.SYS", "DOOR32.SYS", "4", Door32SysLines(), 8}),
    [](const auto& test) { return test_support::CaseName(test.param.label); });

// The sysop at the console may vote in any poll; a drop file's level line
// without a number is told to the sysop only where a poll asks for a level.
TEST(SecurityLevel, LocalModeVotesAndAMissingLevelIsNoted) {
  ScratchDir dir;
  const PollSetup poll = OptionPoll("level=65535");
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  {
    // No drop file exists yet, so the local run has to do without one. Its level counts as 65535,
    // which just meets the highest limit used here.
    DoorProcess door(dir, {.args = {"poll.cfg", "/L"}});
    ASSERT_TRUE(door.WaitForSysop(" Yes "));
    PumpFor(kPromptSettle);
    door.sysop().Send("\r");
    ASSERT_TRUE(door.WaitForSysop("Thank you for voting!"));
    EXPECT_EQ(door.WaitExit(), 0);
    EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({1, 0, 0}));
  }
  std::vector<std::string> drop = DoorSysLines("COM1:", kCaller, "Here", false);
  drop[14] = "N/A";
  dir.WriteLines("DOOR.SYS", drop);
  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller("This poll is for callers of level 65535 and above."));
  ASSERT_NO_FATAL_FAILURE(PressAKey(door));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_NE(door.Stderr().find("DOOR.SYS: line 15 (security level) holds \"N/A\", no number: read as 0"),
            std::string::npos)
      << door.Stderr();
}

// A booth: a poll above the caller's level is marked with it and says so
// when chosen; one the caller voted in reads voted whatever its level.
TEST(SecurityLevel, BoothMarksThePollAboveTheCallersLevel) {
  ScratchDir dir;
  PollSetup high = OptionPoll("level=50");
  high.base_name = "high";
  high.title = "Sysop's council";
  PollSetup voted = OptionPoll("level=50");
  voted.base_name = "voted";
  voted.title = "Last month's vote";
  dir.WriteLines("high.cfg", high.ConfigLines());
  dir.WriteLines("voted.cfg", voted.ConfigLines());
  dir.Write(voted.VoterFile(), VoterFileBytes({{"John Q. Public", "12-01-2026", 1}}));
  dir.Write(voted.TallyFile(), TallyBytes({1, 0, 0}));
  std::vector<std::string> drop = DoorSysLines("COM1:", kCaller, "Springfield", false);
  drop[14] = "10";
  dir.WriteLines("DOOR.SYS", drop);
  // /C would let a voter change a vote, but this caller's level of 10 is below 50, so choosing the
  // second poll must show the old vote without the question.
  DoorProcess door(dir, {.args = {"high.cfg", "voted.cfg", "/C"}, .caller = CallerLine::kPty});
  const std::string prompt = "Select a poll, or press Enter to leave: ";
  // Both rows in one string: they must follow each other directly, in the order of the arguments.
  ASSERT_TRUE(door.WaitForCaller(" 1) Sysop's council (level 50)\r\n 2) Last month's vote (voted)\r\n"));
  ASSERT_TRUE(door.WaitForCaller(prompt));
  PumpFor(kPromptSettle);
  door.caller().Send("1\r");
  ASSERT_TRUE(door.WaitForCaller("\x0cThis poll is for callers of level 50 and above.\r\n"));
  ASSERT_NO_FATAL_FAILURE(PressAKey(door));
  ASSERT_TRUE(door.WaitForCaller(prompt));
  PumpFor(kPromptSettle);
  door.caller().Send("2\r");
  ASSERT_TRUE(door.WaitForCaller("Your vote: 1) Yes\r\n"));
  ASSERT_NO_FATAL_FAILURE(PressAKey(door));
  ASSERT_TRUE(door.WaitForCaller(prompt));
  PumpFor(kPromptSettle);
  door.caller().Send("\r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.caller().Received().find("Change your vote?"), std::string::npos);
  EXPECT_FALSE(dir.Exists("high.log") || dir.Exists("high.lck"));
}

// --check says what each option means for this caller today.
TEST(PollOptionsCheck, ShowsEachOptionAndWhatItMeans) {
  ScratchDir dir;
  // Both limits rule this caller out, since the poll closed yesterday and level 19 is below 20.
  // The check must still report each option and not stop at the first.
  const PollSetup poll = OptionPoll("writein Level=20 closes=" + IsoDay(-1));
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  std::vector<std::string> drop = DoorSysLines("COM1:", kCaller, "Springfield", false);
  drop[14] = "19";
  dir.WriteLines("DOOR.SYS", drop);
  DoorProcess check(dir, {.args = {"--check", "poll.cfg"}, .caller = CallerLine::kPty});
  EXPECT_EQ(check.WaitExit(), 0);
  // Collects output still on its way after the exit, before it is searched.
  PumpUntilQuiet();
  const std::string& out = check.sysop().Received();
  // A braced list in a range-for needs one element type. The joined entries are std::string, so
  // the bare literals are wrapped to match. Each line is looked for on its own, so their order is
  // not tested.
  for (const std::string& line :
       {"line 5 (options): writein Level=20 closes=" + IsoDay(-1),
        "closes=" + IsoDay(-1) + ": from 00:00 local time of " + DoorDay(-1) +
            " the poll has ended; callers see its results and no ballot",
        std::string("the poll has ended: callers see its results, and no vote is taken"),
        std::string("level=20: only callers of security level 20 and above may vote (local mode counts as 65535)"),
        std::string("the caller's security level is 19: not asked to vote"),
        std::string("writein: callers may add an answer of their own, kept in the poll's .add file, up to 10 "
                    "choices")}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
}

}  // namespace
}  // namespace pollwick::process_testing
