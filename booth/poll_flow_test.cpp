/*
 * Plays whole polls on the simulated machine through RunPollwick, then checks the exit code, the
 * files, the screen rows and the sysop's notes. A test writes poll.cfg with WriteConfig, then
 * calls Run with the keys to press. Within a test the files and the platform outlast each run, so
 * a second Run meets the votes of the first.
 */
#include "booth/poll_flow.h"

#include <gtest/gtest.h>

#include "booth/program_entry.h"
#include "door/session/door_startup.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::ReadFile;
using test_support::SimDoorTest;
using test_support::WriteFile;

TEST(MenuColumnTest, CentresTheListAndNeverGoesLeftOfColumnOne) {
  // Width 21 leaves 80 - 23 = 57 free columns; half of that rounds up to 29, and less 1 is 28, the
  // same as for width 20. Width 76 comes to 0 and is held at 1.
  const std::pair<std::size_t, int> cases[] = {{20, 28}, {21, 28}, {12, 32}, {22, 27}, {76, 1}, {78, 1}, {80, 1}};
  for (const auto& [longest, column] : cases) EXPECT_EQ(MenuColumn(longest), column) << longest;
}

// A whole poll on the simulated machine, in local mode: the sysop votes at the
// local keyboard.
class PollFlowTest : public SimDoorTest {
 protected:
  void WriteConfig(const std::vector<std::string>& choices, const std::string& base = "poll") {
    std::string text = "nodrop\r\n1\r\n\r\n38400\r\n\r\n\r\n\r\n" + base +
                       "\r\ntab.ans\r\ntab.txt\r\nlog.ans\r\nlog.txt\r\nTitle\r\n\r\n";
    for (const std::string& choice : choices) text += choice + "\r\n";
    WriteFile("poll.cfg", text);
  }
  int Run(std::vector<std::string> keys) {
    // Gives one key each time the door waits. Once the keys are used up the clock moves on
    // instead, so a waiting prompt runs into its time limit and the test does not hang.
    platform.on_wait = [this, keys]() mutable {
      if (keys.empty()) {
        platform.clock().Advance(1);
        return;
      }
      platform.keyboard().Press(keys.front());
      keys.erase(keys.begin());
    };
    Door fresh(platform);
    note.clear();
    try {
      RunPollwick(fresh, "poll.cfg /L");
    } catch (const DoorExit& exit) {
      note = exit.sysop_note;
      return exit.code;
    }
    // Reached only if RunPollwick returns without a DoorExit; no test here expects -1.
    return -1;
  }
  std::string note;  // the last run's line for the sysop
};

TEST_F(PollFlowTest, LocalVoteWithTheArrowKeysIsRecordedAndReported) {
  WriteConfig({"Yes", "No", "Maybe"});
  using namespace std::string_literals;
  EXPECT_EQ(Run({"\0\x50"s, "\r"}), 0);
  // Two bytes for each choice, low byte first: the arrow key moved from the first entry to the
  // second, so No has 1.
  EXPECT_EQ(ReadFile("poll.tab"), std::string("\0\0\1\0\0\0", 6));
  EXPECT_EQ(ReadFile("poll.log").size(), 52u);
  EXPECT_EQ(platform.clock().PausedSeconds(), 2);
  EXPECT_NE(ReadFile("tab.txt").find("1         No \r\n"), std::string::npos);
  EXPECT_EQ(Row(21).substr(29, 21), "Thank you for voting!");
}

TEST_F(PollFlowTest, SysopWhoHasVotedIsTurnedAwayOnTheLocalScreenOnly) {
  WriteConfig({"Yes", "No"});
  ASSERT_EQ(Run({"\r"}), 0);
  const std::string tally = ReadFile("poll.tab");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(ReadFile("poll.tab"), tally);
  bool shown = false;
  for (int row = 1; row <= 23; ++row) shown = shown || Row(row).rfind("Sysop has already voted...", 0) == 0;
  EXPECT_TRUE(shown);
}

TEST_F(PollFlowTest, ConfigurationFaultsAreShownAndEndWithCodeZero) {
  struct Case {
    std::vector<std::string> choices;
    std::string base;
    std::string message;
    std::string note;  // for the sysop's standard error
  };
  const Case cases[] = {
      {{"Yes", "No"},
       "POLL.DAT",
       "Invalid filename on line 8 of Pollwick config file!",
       "config file poll.cfg, line 8: the base name of the poll's files is not a usable file name"},
      {{"Only one"},
       "poll",
       "Less than two voting choices are listed in the Pollwick config file!!",
       "config file poll.cfg, lines 15-24: fewer than two voting choices"},
  };
  for (const Case& c : cases) {
    WriteConfig(c.choices, c.base);
    EXPECT_EQ(Run({"k"}), 0);
    EXPECT_EQ(note, c.note);
    EXPECT_EQ(Row(1).substr(0, 8 + c.message.size()), "ERROR!! " + c.message);
    EXPECT_EQ(Row(3).substr(0, 24), "Please inform the sysop!");
    EXPECT_FALSE(std::filesystem::exists("poll.tab"));
  }
  // A sysop who dozes off at the prompt is told all the same.
  EXPECT_EQ(Run({}), 2);
  // The loop's last configuration, the one with a single choice, is still on disk, so its note is
  // expected again.
  EXPECT_EQ(note, cases[1].note);
}

// The same faults in a poll that already has votes stop nothing: the run goes
// on as before, and the sysop reads how to mend it without renumbering votes.
TEST_F(PollFlowTest, FaultsOfAPollWithVotesAreToldAndTheRunGoesOn) {
  // One voter record of 52 bytes: the name padded to 40 (14 + 26), a 10-character date and two
  // more bytes. The zero is added as a char because a string literal would end at it.
  const std::string earlier = std::string("Earlier Caller") + std::string(26, ' ') + "01-01-2000" + "\1" + '\0';
  struct Case {
    std::vector<std::string> choices;
    std::string base;
    std::string note_start;
    std::string tally;  // after the sysop's vote for the first entry
  };
  const Case cases[] = {
      {{"Red", "Green", "", "Blue"},
       "poll",
       "config file poll.cfg, line 17: a blank choice line among the choices: the ballot shows it as an empty choice",
       std::string("\1\0\0\0\0\0", 6)},
      {{"Yes", "No"},
       "",
       "config file poll.cfg, line 8: the base name of the poll's files is empty, so the poll keeps its votes in the "
       "hidden files .log and .tab",
       std::string("\1\0\0\0", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note_start);
    WriteConfig(c.choices, c.base);
    // The stored record is what makes this a poll with votes. The two cases differ in base name,
    // so the sysop's vote in the first does not count as a repeat in the second.
    WriteFile(c.base + ".log", earlier);
    // Notes pile up on the platform over the runs; only those from this index on belong to this
    // case.
    const std::size_t notes_before = platform.SysopNotes().size();
    EXPECT_EQ(Run({"\r"}), 0);
    bool told = false;
    for (std::size_t i = notes_before; i < platform.SysopNotes().size(); ++i) {
      told = told || platform.SysopNotes()[i].rfind(c.note_start, 0) == 0;
    }
    EXPECT_TRUE(told);
    EXPECT_EQ(ReadFile(c.base + ".tab"), c.tally);
    // Two records of 52 bytes: the earlier caller's is kept and the sysop's is added.
    EXPECT_EQ(ReadFile(c.base + ".log").size(), 104u);
  }
}

}  // namespace
}  // namespace pollwick
