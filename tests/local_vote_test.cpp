// The sysop tries the poll in local mode (/L) at the machine's own terminal,
// voting with the arrow keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/door_process.h"
#include "tests/support/sysop_lines.h"

namespace pollwick::process_testing {
namespace {

using test_support::NewPollLine;
using test_support::NoScreenLine;

TEST(LocalVote, SysopVotesForTheThirdChoiceWithTheArrowKeys) {
  ScratchDir dir;
  PollSetup poll;
  poll.choices = {"Threaded messages", "Door games", "File areas", "Live chat"};
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("poll.ans", {"\x1b[1;36;40mSYSOP PREVIEW SCREEN"});
  dir.WriteLines("poll.asc", {"PLAIN SCREEN"});
  // The list draws every entry 19 wide (the longest choice and its two blanks).
  auto fitted = [&](std::size_t item) {
    std::string entry = poll.Item(item);
    entry.resize(19, ' ');
    return entry;
  };

  DoorProcess door(dir, {.args = {"poll.cfg", "/L"}});
  // The whole list is on the screen once its last entry is.
  ASSERT_TRUE(door.WaitForSysop(fitted(4)));
  // One key at a time: the entry that takes the highlight is repainted.
  door.sysop().Send("\x1b[B");
  ASSERT_TRUE(door.WaitForSysop(fitted(2)));
  door.sysop().Send("\x1b[B");
  ASSERT_TRUE(door.WaitForSysop(fitted(3)));
  door.sysop().Send("\r");
  ASSERT_TRUE(door.WaitForSysop("Thank you for voting!"));
  PumpUntilQuiet();
  // Taken before the end, which erases the status line for the shell.
  const std::string screen = door.sysop().Received();
  EXPECT_EQ(door.WaitExit(), 0);

  // The sysop's terminal shows the ANSI screen, the list from row 8 with its
  // brackets in column 29, the thanks on row 21 and the status line below.
  const std::vector<std::string> lines = TerminalLines(screen);
  ASSERT_GE(lines.size(), 25u);
  EXPECT_EQ(lines[0], "SYSOP PREVIEW SCREEN");
  for (std::size_t item = 1; item <= 4; ++item) {
    EXPECT_EQ(lines[6 + item], std::string(28, ' ') + "[" + fitted(item) + "]");
  }
  EXPECT_EQ(lines[20], std::string(29, ' ') + "Thank you for voting!");
  EXPECT_EQ(lines[23].substr(0, 74),
            " Sysop" + std::string(22, ' ') + "  Pollwick v2.00" + std::string(19, ' ') + "  Time In: ");
  EXPECT_EQ(lines[24], " local system" + std::string(15, ' ') + "  (LOCAL)" + std::string(6, ' ') +
                           " F5 to kick      Minutes Left: 9999");
  // One vote for the third choice, by Sysop today.
  ExpectPollFiles(dir, poll, "local_vote_arrow_keys");
  EXPECT_FALSE(dir.Exists("error.log"));
  EXPECT_EQ(door.Stderr(), NewPollLine(dir.path()));
}

}  // namespace
}  // namespace pollwick::process_testing
