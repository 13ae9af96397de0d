// The sysop tries the poll in local mode (/L) on terminals of other sizes than
// the PC screen's, and drags the window to a new size in the middle of the
// ballot. What the door sends is played into an independent emulator of the
// terminal's size, which must show the status line complete on its last rows,
// the cursor's row, and nothing wrapped or left over from an earlier size.
#include <csignal>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/door_process.h"
#include "tests/support/digit_pattern.h"
#include "tests/support/sysop_lines.h"
#include "tests/vterm/emulator.h"
#include "tests/vterm/followed_terminal.h"

namespace pollwick::process_testing {
namespace {

using test_support::NewPollLine;
using test_support::NoScreenLine;

using vterm_testing::Emulator;

constexpr int kConsoleRows = 25;
constexpr int kConsoleColumns = 80;
constexpr char kDownKey[] = "\x1b[B";

// A line wider than 60 columns, and a choice that takes the ballot past them.
const std::vector<std::string> kChoices = {"Threaded messages", "Door games",
                                           "A much longer choice that runs past sixty", "Live chat"};
const std::string kPreview = "SYSOP PREVIEW SCREEN, a line as wide as seventy columns ...............";

// The console's 25 rows as the door draws them, trailing blanks removed; '#'
// stands for a digit of the time the call came in.
std::vector<std::string> ConsoleRows(bool thanked) {
  std::vector<std::string> rows(kConsoleRows);
  rows[0] = kPreview;
  // The list is centred: the longest choice and its two blanks are 43 wide.
  for (std::size_t i = 0; i < kChoices.size(); ++i) {
    std::string entry = " " + kChoices[i] + " ";
    entry.resize(43, ' ');
    rows[7 + i] = std::string(16, ' ') + "[" + entry + "]";
  }
  if (thanked) rows[20] = std::string(29, ' ') + "Thank you for voting!";
  rows[23] = " Sysop" + std::string(22, ' ') + "  Pollwick v2.00" + std::string(19, ' ') + "  Time In: ##:##";
  rows[24] = " local system" + std::string(15, ' ') + "  (LOCAL)" + std::string(6, ' ') +
             " F5 to kick      Minutes Left: 9999";
  return rows;
}

std::string Cut(std::string text, int columns) {
  if (text.size() > static_cast<std::size_t>(columns)) text.resize(static_cast<std::size_t>(columns));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

using Size = TerminalSize;

// The emulator against the console rows: the caller's area from console row
// `top` down, the two status rows on the terminal's last two rows (24 and 25
// when it has room), everything past the width cut, nothing below or right of
// the console; the cursor on the terminal row of `cursor_row`.
void ExpectScreen(const Emulator& emulator, const std::vector<std::string>& console, int top, int cursor_row) {
  const int rows = emulator.Rows();
  const int columns = emulator.Columns();
  const int shown_rows = std::min(rows, kConsoleRows);
  for (int row = 1; row <= rows; ++row) {
    std::string expected;
    if (row <= shown_rows - 2) {
      expected = console[static_cast<std::size_t>(top + row - 2)];
    } else if (row <= shown_rows) {
      expected = console[static_cast<std::size_t>(kConsoleRows - (shown_rows - row) - 1)];
    }
    expected = Cut(expected, std::min(columns, kConsoleColumns));
    EXPECT_TRUE(test_support::MatchesDigitPattern(emulator.RowText(row), expected))
        << "row " << row << " shows\n  \"" << emulator.RowText(row) << "\"\nnot\n  \"" << expected << "\"";
  }
  EXPECT_EQ(emulator.ScrolledOff(), 0) << "the terminal scrolled: something wrapped";
  EXPECT_EQ(emulator.Cursor().row + 1, cursor_row - top + 1);
}

void WritePoll(const ScratchDir& dir) {
  PollSetup poll;
  poll.choices = kChoices;
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("poll.ans", {"\x1b[1;36;40m" + kPreview});
}

struct SizeCase {
  Size size;
  int thanks_top;  // the console row on the terminal's first row once the thanks show
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.size.columns << "x" << c.size.rows; }

class TerminalSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TerminalSizeTest, StatusRowsAtTheBottomCursorRowInViewNothingWrapped) {
  const SizeCase c = GetParam();
  ScratchDir dir;
  WritePoll(dir);
  DoorProcess door(dir, {.args = {"poll.cfg", "/L"}, .sysop_rows = c.size.rows, .sysop_columns = c.size.columns});
  FollowedTerminal terminal(door, c.size);

  ASSERT_TRUE(door.WaitForSysop("Live chat"));
  terminal.CatchUp();
  // The highlight, and the cursor after it, on the first entry (row 8).
  ExpectScreen(terminal.emulator(), ConsoleRows(false), 1, 8);

  door.sysop().Send("\r");
  ASSERT_TRUE(door.WaitForSysop("Thank you for voting!"));
  terminal.CatchUp();
  // The cursor after the thanks on row 21, below what 20 rows hold for the
  // caller's area: the view follows it.
  ExpectScreen(terminal.emulator(), ConsoleRows(true), c.thanks_top, 21);
  EXPECT_EQ(terminal.emulator().Cursor().col + 1, std::min(51, c.size.columns));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.Stderr(), NewPollLine(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(SysopTerminals, TerminalSizeTest,
                         ::testing::Values(SizeCase{{24, 80}, 1}, SizeCase{{20, 60}, 4}, SizeCase{{30, 100}, 1}),
                         [](const ::testing::TestParamInfo<SizeCase>& param_info) {
                           return std::to_string(param_info.param.size.columns) + "x" +
                                  std::to_string(param_info.param.size.rows);
                         });

TEST(TerminalSize, SizeChangesInTheBallotLeaveAFreshDrawAtTheNewSize) {
  ScratchDir dir;
  WritePoll(dir);
  DoorProcess door(dir, {.args = {"poll.cfg", "/L"}, .sysop_rows = 24, .sysop_columns = 80});
  FollowedTerminal terminal(door, {24, 80});
  ASSERT_TRUE(door.WaitForSysop("Live chat"));
  door.sysop().Send(kDownKey);
  terminal.CatchUp();

  // Shrunk, then grown past the PC screen, then back to where it started;
  // each time a key follows the change.
  const Size sizes[] = {{20, 60}, {30, 100}, {24, 80}};
  int entry = 2;
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    terminal.Resize(size);
    door.sysop().Send(entry < 4 ? kDownKey : "\x1b[A");
    entry += entry < 4 ? 1 : -1;
    terminal.CatchUp();
    ExpectScreen(terminal.emulator(), ConsoleRows(false), 1, 7 + entry);
    terminal.ExpectSameAsFreshDraw();
  }

  {
    // Shrunk and grown back: the size is as it was, but the emulator dropped
    // what did not fit meanwhile, and the door draws it all again.
    SCOPED_TRACE("80x24 by way of 40x10");
    terminal.Resize({24, 80}, Size{10, 40});
    ExpectScreen(terminal.emulator(), ConsoleRows(false), 1, 7 + entry);
    terminal.ExpectSameAsFreshDraw();
  }

  door.sysop().Send("\r");
  ASSERT_TRUE(door.WaitForSysop("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);
  // The vote went to the entry highlighted last.
  const std::vector<Vote> votes = ParseVoterFile(dir.Read("poll.log").value_or(""));
  ASSERT_EQ(votes.size(), 1u);
  EXPECT_EQ(votes[0].choice, entry);
  EXPECT_EQ(door.Stderr(), NewPollLine(dir.path()));
}

// The sysop's only word of a caller turned away stays in view when the door
// has ended and the shell goes on, whatever the terminal's size.
TEST(TerminalSize, HasAlreadyVotedStaysOnTheScreenAfterTheEnd) {
  for (const Size size : {Size{25, 80}, Size{24, 80}, Size{20, 60}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    ScratchDir dir;
    WritePoll(dir);
    dir.Write("poll.log", VoterFileBytes({{"Sysop", "01-01-2000", 1}}));
    DoorProcess door(dir, {.args = {"poll.cfg", "/L"}, .sysop_rows = size.rows, .sysop_columns = size.columns});
    FollowedTerminal terminal(door, size);
    EXPECT_EQ(door.WaitExit(), 0);
    terminal.CatchUp();
    terminal.emulator().Play("shell$ ");
    int shown_on = 0;
    for (int row = 1; row <= size.rows; ++row) {
      if (terminal.emulator().RowText(row) == "Sysop has already voted...") shown_on = row;
    }
    ASSERT_NE(shown_on, 0) << "scrolled away";
    EXPECT_EQ(terminal.emulator().RowText(shown_on + 1), "shell$");
  }
}

}  // namespace
}  // namespace pollwick::process_testing
