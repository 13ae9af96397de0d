// With /S the caller is shown the poll's results after voting, or instead of
// nothing when the caller has voted before. The rows, shares and bars are
// compared byte for byte with what a caller's terminal receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/door_process.h"
#include "tests/support/sysop_lines.h"

namespace pollwick::process_testing {
namespace {

using test_support::NewPollLine;
using test_support::NoScreenLine;

const std::string kPressKey = "[Press a key]";
// WaitAnyKey takes its prompt back: backspaces, blanks, backspaces.
const std::string kPromptErased = std::string(13, '\b') + std::string(13, ' ') + std::string(13, '\b');

std::string Bar(char glyph, std::size_t cells) { return std::string(cells, glyph); }

void PressKeyAtThePrompt(DoorProcess& door) {
  ASSERT_TRUE(door.WaitForCaller("Press a key"));
  PumpFor(kPromptSettle);
  door.caller().Send("x");
}

PollSetup ThreeChoicePoll() {
  PollSetup poll;
  poll.choices = {"Yes", "No", "Maybe"};
  return poll;
}

TEST(CallerResults, PlainCallerSeesSharesThatAddUpAfterVoting) {
  ScratchDir dir;
  PollSetup poll = ThreeChoicePoll();
  poll.drop_file = "CHAIN.TXT";
  poll.drop_kind = "3";
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("CHAIN.TXT", ChainTxtLines("jane q. public", false));
  dir.Write(poll.TallyFile(), TallyBytes({2, 2, 2}));

  DoorProcess door(dir, {.args = {"poll.cfg", "/s"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
  PumpFor(kPromptSettle);
  door.caller().Send("3");
  ASSERT_TRUE(door.WaitForCaller("3"));
  door.caller().Send("\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  PressKeyAtThePrompt(door);
  EXPECT_EQ(door.WaitExit(), 0);

  // 2, 2 and 3 votes: rounded one by one the shares would be 28.6, 28.6 and
  // 42.9, which make 100.1. The bars scale to the largest count, 30 cells.
  const std::string results = "\x0c" + poll.title + "\r\n\r\n" + "1)   Yes        2   28.6%  " + Bar('#', 20) + "\r\n" +
                              "2)   No         2   28.6%  " + Bar('#', 20) + "\r\n" + "3)   Maybe      3   42.8%  " +
                              Bar('#', 30) + "\r\n" + "\r\n" + kPressKey + kPromptErased;
  const std::string& received = door.caller().Received();
  const std::string thanked = Spaces(29) + "Thank you for voting!";
  const std::size_t after_vote = received.find(thanked);
  ASSERT_NE(after_vote, std::string::npos);
  EXPECT_TRUE(SameBytes(received.substr(after_vote + thanked.size()), results));
  EXPECT_EQ(received.find('\x1b'), std::string::npos) << "an ESC byte reached a caller without ANSI";
  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({2, 2, 3}));
  // Counts with no voter file behind them: the sysop hears of it, the caller sees nothing of it.
  EXPECT_EQ(door.Stderr(),
            "pollwick: tally file poll.tab: its counts add up to 6, but voter file poll.log holds 0 records\n" +
                NoScreenLine(dir.path(), "poll.asc"));
}

TEST(CallerResults, AnsiCallerWhoHasVotedSeesColouredBlockBars) {
  ScratchDir dir;
  PollSetup poll = ThreeChoicePoll();
  poll.drop_file = "DORINFO1.DEF";
  poll.drop_kind = "2";
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DORINFO1.DEF", DorInfoLines("mary-ann", "O'HARA", "Lakeside", true));
  const std::string voters = VoterFileBytes(
      {{"Early Bird", "12-01-1998", 1}, {"Mary-ann O'hara", "12-02-1998", 2}, {"Late Owl", "12-03-1998", 3}});
  dir.Write(poll.VoterFile(), voters);
  dir.Write(poll.TallyFile(), TallyBytes({1, 1, 1}));

  DoorProcess door(dir, {.args = {"poll.cfg", "/S"}, .caller = CallerLine::kPty});
  PressKeyAtThePrompt(door);
  EXPECT_EQ(door.WaitExit(), 0);

  // Three equal counts: 33.3 three times would make 99.9; the tenth left over
  // goes to the first choice.
  auto row = [](const std::string& number, const std::string& entry, const std::string& share) {
    return Color(15, 0) + number + Color(11, 0) + entry + Color(14, 0) + "     1" + share + "  " + Color(9, 0) +
           Bar('\xDB', 30) + "\r\n";
  };
  // The caller is told why above the results, and the door ends in the normal colours.
  const std::string expected = "\x1b[0m" + std::string(kAnsiClear) + std::string(kAnsiClear) +
                               "\x1b[0mMary-ann O'hara has already voted...\r\n" + Color(14, 0) + poll.title +
                               "\r\n\r\n" + row("1)  ", " Yes   ", "   33.4%") + row("2)  ", " No    ", "   33.3%") +
                               row("3)  ", " Maybe ", "   33.3%") + "\r\n" + Color(7, 0) + "[" + Color(15, 0) +
                               "Press a key" + Color(7, 0) + "]" + kPromptErased + Color(7, 0) + "\x1b[0m";
  EXPECT_TRUE(SameBytes(door.caller().Received(), expected));
  // Nothing is written for a caller who has voted before.
  EXPECT_EQ(dir.Read(poll.VoterFile()), voters);
  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({1, 1, 1}));
  EXPECT_FALSE(dir.Exists(poll.tabulation_plain));
  EXPECT_EQ(door.Stderr(), "");
}

TEST(CallerResults, PollWithoutVotesShowsZeroForEveryChoice) {
  ScratchDir dir;
  PollSetup poll;
  poll.choices = {"Yes", "No"};
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JOHN Q. PUBLIC", "Springfield, USA", false));
  // The caller is on record, but the tally file has gone: no votes to show.
  dir.Write(poll.VoterFile(), VoterFileBytes({{"John Q. Public", "12-01-1998", 1}}));

  DoorProcess door(dir, {.args = {"poll.cfg", "/S"}, .caller = CallerLine::kPty});
  PressKeyAtThePrompt(door);
  EXPECT_EQ(door.WaitExit(), 0);

  const std::string expected = "\x0c\x0cJohn Q. Public has already voted...\r\n" + poll.title + "\r\n\r\n" +
                               "1)   Yes      0    0.0%  \r\n" + "2)   No       0    0.0%  \r\n" + "\r\n" + kPressKey +
                               kPromptErased;
  EXPECT_TRUE(SameBytes(door.caller().Received(), expected));
  EXPECT_FALSE(dir.Exists(poll.TallyFile()));
  EXPECT_EQ(door.Stderr(),
            "pollwick: tally file poll.tab: its counts add up to 0, but voter file poll.log holds 1 record\n");
}

TEST(CallerResults, AnsiCallerSeesColouredBlockBarsAfterVoting) {
  ScratchDir dir;
  PollSetup poll = ThreeChoicePoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JOHN Q. PUBLIC", "Springfield, USA", true));
  dir.Write(poll.TallyFile(), TallyBytes({2, 2, 2}));

  DoorProcess door(dir, {.args = {"poll.cfg", "/S"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller(" Maybe "));
  door.caller().Send("\x1b[B\x1b[B\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  PressKeyAtThePrompt(door);
  EXPECT_EQ(door.WaitExit(), 0);

  // 2, 2 and 3 votes: the shares add up to 100.0 by the largest remainders.
  auto row = [](const std::string& number, const std::string& entry, const std::string& count, const std::string& share,
                std::size_t bar) {
    return Color(15, 0) + number + Color(11, 0) + entry + Color(14, 0) + count + share + "  " + Color(9, 0) +
           Bar('\xDB', bar) + "\r\n";
  };
  const std::string results =
      std::string(kAnsiClear) + Color(14, 0) + poll.title + "\r\n\r\n" +
      row("1)  ", " Yes   ", "     2", "   28.6%", 20) + row("2)  ", " No    ", "     2", "   28.6%", 20) +
      row("3)  ", " Maybe ", "     3", "   42.8%", 30) + "\r\n" + Color(7, 0) + "[" + Color(15, 0) + "Press a key" +
      Color(7, 0) + "]" + kPromptErased + Color(7, 0) + "\x1b[0m";
  const std::string& received = door.caller().Received();
  const std::string thanked = "\x1b[21;30H" + Color(14, 0) + "Thank you for voting!";
  const std::size_t after_vote = received.find(thanked);
  ASSERT_NE(after_vote, std::string::npos) << Printable(received);
  EXPECT_TRUE(SameBytes(received.substr(after_vote + thanked.size()), results));
  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({2, 2, 3}));
  // Counts with no voter file behind them: the sysop hears of it, the caller sees nothing of it.
  EXPECT_EQ(door.Stderr(),
            "pollwick: tally file poll.tab: its counts add up to 6, but voter file poll.log holds 0 records\n" +
                NoScreenLine(dir.path(), "poll.asc"));
}

// Both screens tell why a caller was turned away, and the results shown
// after it must not wipe that line off.
TEST(CallerResults, CallerAndSysopSeeWhyAVoterWasTurnedAway) {
  ScratchDir dir;
  PollSetup poll = ThreeChoicePoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JOHN Q. PUBLIC", "Springfield, USA", false));
  dir.Write(poll.VoterFile(), VoterFileBytes({{"John Q. Public", "12-01-1998", 2}}));
  dir.Write(poll.TallyFile(), TallyBytes({0, 1, 0}));

  DoorProcess door(dir, {.args = {"poll.cfg", "/S"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller("Press a key"));
  ASSERT_TRUE(door.WaitForSysop("Press a key"));
  PumpUntilQuiet();
  const std::vector<std::string> lines = TerminalLines(door.sysop().Received());
  ASSERT_GE(lines.size(), 25u);
  const std::vector<std::string> screen(lines.end() - 25, lines.end());
  EXPECT_EQ(screen[0], "John Q. Public has already voted...");
  EXPECT_EQ(screen[1], poll.title);
  EXPECT_EQ(screen[3], "1)   Yes        0    0.0%");
  EXPECT_EQ(screen[4], "2)   No         1  100.0%  " + Bar('#', 30));
  const std::vector<std::string> caller_lines =
      TerminalLines(door.caller().Received(), vterm_testing::FormFeed::kClearsScreen);
  ASSERT_GE(caller_lines.size(), 2u);
  EXPECT_EQ(caller_lines[0], "John Q. Public has already voted...");
  EXPECT_EQ(caller_lines[1], poll.title);
  door.caller().Send("x");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({0, 1, 0}));
}

}  // namespace
}  // namespace pollwick::process_testing
