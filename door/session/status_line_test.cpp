/*
 * Draws the sysop's two rows on a simulated console and reads the screen back cell by cell. The
 * fixture fills in the title and the caller's texts, each test grants minutes, and DrawStatusLine
 * or ClearScreen then runs. The checks cover the rows themselves and what a draw has to leave
 * alone: window, colours, cursor, a waiting scroll and the caller's line.
 */
#include "door/session/status_line.h"

#include <gtest/gtest.h>

#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::SimDoorTest;

class StatusLineTest : public SimDoorTest {
 protected:
  StatusLineTest() {
    // These are set before the first draw, because later draws go on showing the name that the
    // first one found.
    door.settings.ProgramTitle = "Pollwick v2.00";
    door.caller.UserName = "John Q. Public";
    door.caller.Location = "Springfield, IL";
    door.caller.ConnectText = "(14400E)";
  }
};

TEST_F(StatusLineTest, RowsHoldTheFieldsAtTheirWidthsInTheStatusColours) {
  platform.clock().Set(9, 5, 33);
  GrantMinutes(42);
  // Bright yellow 14 on blue 1 with blink makes attribute 0x80 + 0x10 + 0x0E = 0x9E, which the
  // draw must put back after its own 0x70.
  door.console().SetColors(14, 1, Blink::kOn);
  door.caller.AnsiEnabled = true;
  DrawStatusLine(door);

  EXPECT_EQ(Row(24), " John Q. Public               Pollwick v2.00                     Time In: 09:05 ");
  EXPECT_EQ(Row(25), " Springfield, IL              (14400E)      F5 to kick      Minutes Left: 42    ");
  for (int column = 1; column <= 80; ++column) {
    ASSERT_EQ(door.console().At(24, column).attribute, 0x70) << column;
    ASSERT_EQ(door.console().At(25, column).attribute, 0x70) << column;
  }
  // Rows 24 and 25 lie outside the 23-row window, so door text that scrolls cannot carry them
  // away.
  EXPECT_EQ(door.console().Window(), (TextWindow{1, 1, 23, 80}));
  // The caller's colours are back, blink included, and nothing scrolled.
  EXPECT_EQ(door.console().Attribute(), 0x9E);
  EXPECT_EQ(Row(23), std::string(80, ' '));
  EXPECT_TRUE(door.console().CursorVisible());
}

TEST_F(StatusLineTest, ControlBytesInTheCallersTextsAreGlyphsAndActOnNothing) {
  // Bell, tab, home, form feed, and the four cursor moves.
  const std::string controls = "\x07\x09\x0b\x0c\x1c\x1d\x1e\x1f";
  GrantMinutes(42);
  door.caller.UserName = "Ann" + controls;
  door.caller.Location = controls + "Town";
  door.caller.ConnectText = "(\x0c\x0b)";
  door.console().Locate(1, 1);
  door.console().Write("caller text");
  door.console().Locate(3, 4);
  // The second draw works from texts kept since the first, so both ways to the screen are checked
  // for control bytes.
  for (int draw = 0; draw < 2; ++draw) {
    DrawStatusLine(door);
    EXPECT_EQ(Row(24).substr(0, 13), " Ann" + controls + " ");
    EXPECT_EQ(Row(25).substr(0, 14), " " + controls + "Town ");
    EXPECT_EQ(Row(25).substr(30, 5), "(\x0c\x0b) ");
    EXPECT_EQ(Row(25).substr(60), "Minutes Left: 42    ");
    // Nothing cleared, rang or moved: the window's text and the cursor stay.
    EXPECT_EQ(Row(1).substr(0, 11), "caller text");
    EXPECT_EQ(door.console().CursorRow(), 3);
    EXPECT_EQ(door.console().CursorColumn(), 4);
    EXPECT_EQ(door.console().BellCount(), 0u);
    EXPECT_EQ(Row(23), std::string(80, ' '));
  }
  // The stored name is untouched.
  EXPECT_EQ(door.caller.UserName, "Ann" + controls);
}

TEST_F(StatusLineTest, CacheIsFixedAtTheFirstDrawAndOnlyMinutesChange) {
  GrantMinutes(9999);
  door.console().Locate(5, 7);
  DrawStatusLine(door);
  door.caller.UserName = "Someone Else";
  door.caller.MinutesLeft = -3;
  DrawStatusLine(door);
  EXPECT_EQ(Row(24).substr(0, 28), " John Q. Public             ");
  // The number starts at offset 73 with a place for the sign: -3 fills it, while 42 leaves it
  // blank.
  EXPECT_EQ(Row(25).substr(60), "Minutes Left:-3     ");
  EXPECT_EQ(door.console().CursorRow(), 5);
  EXPECT_EQ(door.console().CursorColumn(), 7);
  // Without ANSI the console colours are restored.
  EXPECT_EQ(door.console().Attribute(), 0x07);
}

TEST_F(StatusLineTest, RedrawKeepsAScrollWaitingAtTheBottomRightCell) {
  GrantMinutes(10);
  DrawStatusLine(door);
  // The x fills the window's last cell, and the scroll waits for the next character. A redraw that
  // lost this state would misplace the y. Kept, the scroll lifts x to row 22 and y starts row 23.
  door.console().Locate(23, 80);
  door.console().Write("x");
  DrawStatusLine(door);
  door.console().Write("y");
  EXPECT_EQ(Row(22).substr(79), "x");
  EXPECT_EQ(Row(23).substr(0, 2), "y ");
}

TEST_F(StatusLineTest, NineThousandNineHundredNinetyNineMinutesFillTheField) {
  GrantMinutes(9999);
  DrawStatusLine(door);
  EXPECT_EQ(Row(25).substr(73), " 9999  ");
}

TEST_F(StatusLineTest, ClearScreenClearsTheCallerAndTheConsoleButNeverSendsTheStatusLine) {
  // A terminal that takes the form feed for a line feed clears on the erase
  // and home that follow it for an ANSI caller.
  for (const bool ansi : {false, true}) {
    SimCommChannel& caller = MakeRemote();
    door.caller.AnsiEnabled = ansi;
    GrantMinutes(10);
    door.console().Locate(5, 5);
    door.console().Write("old text");
    ClearScreen(door);
    // The match is exact, so a single byte of the status rows sent to the caller would fail here,
    // although row 24 holds text on the console.
    EXPECT_EQ(caller.Received(), ansi ? "\x0c\x1b[2J\x1b[H" : "\x0c") << ansi;
    EXPECT_EQ(Row(5), std::string(80, ' '));
    EXPECT_EQ(door.console().CursorRow(), 1);
    EXPECT_EQ(door.console().CursorColumn(), 1);
    EXPECT_NE(Row(24), std::string(80, ' '));
  }
}

}  // namespace
}  // namespace pollwick
