/*
 * Checks the status rows, the padding and the session limits against a simulated door, console and
 * clock. The drawing tests compare whole rows or slices of them, so a field one column too wide
 * shows up at once. The time tests set the entry time and the grant, advance the clock and call
 * CheckSessionTime once, then look at the exit code and the minutes left. Expected texts depend on
 * the caller fields the fixture sets before the first draw, because that draw caches them.
 */
#include "door/terminal/status_line.h"

#include <gtest/gtest.h>

#include "door/terminal/key_input.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::ReadFile;
using test_support::SimDoorTest;

class StatusLineTest : public SimDoorTest {
 protected:
  StatusLineTest() {
    door.settings.ProgramTitle = "Pollwick v2.00";
    door.caller.UserName = "John Q. Public";
    door.caller.Location = "Springfield, IL";
    door.caller.ConnectText = "(14400E)";
  }
};

TEST_F(StatusLineTest, RowsHoldTheFieldsAtTheirWidthsInTheStatusColours) {
  // The time shown is the clock's at the first draw, cut to hours and minutes: 09:05:33 becomes
  // 09:05.
  platform.clock().Set(9, 5, 33);
  GrantMinutes(42);
  // Foreground 14 on background 1 with blink is attribute 0x80 + 0x10 + 0x0E = 0x9E, the value
  // expected again after the draw.
  door.console().SetColors(14, 1, true);
  door.caller.AnsiEnabled = true;
  DrawStatusLine(door);

  EXPECT_EQ(Row(24), " John Q. Public               Pollwick v2.00                     Time In: 09:05 ");
  EXPECT_EQ(Row(25), " Springfield, IL              (14400E)      F5 to kick      Minutes Left: 42    ");
  for (int column = 1; column <= 80; ++column) {
    ASSERT_EQ(door.console().At(24, column).attribute, 0x70) << column;
    ASSERT_EQ(door.console().At(25, column).attribute, 0x70) << column;
  }
  EXPECT_EQ(door.console().Window(), (TextWindow{1, 1, 23, 80}));
  // The caller's colours are back, blink included, and nothing scrolled.
  EXPECT_EQ(door.console().Attribute(), 0x9E);
  EXPECT_EQ(Row(23), std::string(80, ' '));
  EXPECT_TRUE(door.console().CursorVisible());
}

TEST_F(StatusLineTest, CacheIsFixedAtTheFirstDrawAndOnlyMinutesChange) {
  GrantMinutes(9999);
  door.console().Locate(5, 7);
  DrawStatusLine(door);
  // The cache was filled by the draw above, so the new name must not appear, while the minutes are
  // read at each draw.
  door.caller.UserName = "Someone Else";
  door.caller.MinutesLeft = -3;
  DrawStatusLine(door);
  EXPECT_EQ(Row(24).substr(0, 28), " John Q. Public             ");
  EXPECT_EQ(Row(25).substr(60), "Minutes Left:-3     ");
  EXPECT_EQ(door.console().CursorRow(), 5);
  EXPECT_EQ(door.console().CursorColumn(), 7);
  // Without ANSI the console colours are restored.
  EXPECT_EQ(door.console().Attribute(), 0x07);
}

TEST_F(StatusLineTest, RedrawKeepsAScrollWaitingAtTheBottomRightCell) {
  GrantMinutes(10);
  DrawStatusLine(door);
  // Writing in the last cell of the text window leaves the scroll pending until the next
  // character. The redraw must keep that state: y then moves x up to row 22 and lands in column 1
  // of row 23.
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
  // The field starts after 73 characters: a blank for the sign, four digits and one blank of
  // padding make six, and the row's closing blank is the seventh.
  EXPECT_EQ(Row(25).substr(73), " 9999  ");
}

TEST_F(StatusLineTest, ClearScreenClearsTheCallerAndTheConsoleButNeverSendsTheStatusLine) {
  SimCommChannel& caller = MakeRemote();
  GrantMinutes(10);
  door.console().Write("old text");
  ClearScreen(door);
  // An exact comparison, so a single status byte sent to the caller would fail it.
  EXPECT_EQ(caller.Received(), "\x0c");
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_NE(Row(24), std::string(80, ' '));
}

struct PadCase {
  std::string text;
  int width;
  std::string expected;
};

TEST(PadRightTest, RemovesTrailingBlanksThenPadsOrCuts) {
  // Leading blanks count towards the width, so "  Yes   " cut to 4 keeps "  Ye".
  const PadCase cases[] = {
      {"Yes  ", 5, "Yes  "},
      {"  Yes   ", 4, "  Ye"},
      {"", 3, "   "},
      {"abcdefghijklmnopqrstuvwxyz1234", 27, "abcdefghijklmnopqrstuvwxyz1"},
      {"   ", 2, "  "},
      {"x", 0, ""},
  };
  for (const PadCase& c : cases) EXPECT_EQ(PadRight(c.text, c.width), c.expected) << c.text;
}

// Time accounting on the simulated clock: (entry, minutes granted, seconds
// later, idle limit) -> exit code of the poll at that moment, -1 for none.
struct TimeCase {
  const char* name;
  int entry_seconds;
  int minutes;
  int later;
  int idle_limit;
  int expected_exit;
  int expected_minutes;
};

class SessionTimeTest : public SimDoorTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(SessionTimeTest, LimitsActAtTheirBoundaries) {
  const TimeCase& c = GetParam();
  platform.clock().Set(c.entry_seconds / 3600, c.entry_seconds / 60 % 60, c.entry_seconds % 60);
  door.caller.MinutesLeft = static_cast<std::int16_t>(c.minutes);
  // The extra 59 seconds let the first minute last a full 60: from 10 minutes, 659 - 59 = 600
  // still gives 10, and 659 - 60 = 599 gives 9.
  door.caller.SecondsLeft = c.minutes * 60 + 59;
  door.caller.EntryTime = c.entry_seconds;
  door.caller.LastActivity = c.entry_seconds;
  door.settings.IdleTimeoutSeconds = static_cast<std::int16_t>(c.idle_limit);
  platform.clock().Advance(c.later);
  EXPECT_EQ(ExitCodeOf([&] { CheckSessionTime(door); }), c.expected_exit) << c.name;
  EXPECT_EQ(door.caller.MinutesLeft, c.expected_minutes) << c.name;
}

// Entry at 86370 is 23:59:30, so 40 seconds later the clock reads 10 and the elapsed time must
// still come out as 40. In the last case the sum gives -32770 minutes, which is held at -32768; a
// plain 16-bit cast would make it 32766.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionTimeTest,
    ::testing::Values(
        TimeCase{"midnight crossing keeps counting forward", 86370, 10, 40, 300, -1, 10},
        TimeCase{"first minute goes after 60 s", 3600, 10, 60, 300, -1, 9},
        TimeCase{"59 s keeps the count", 3600, 10, 59, 300, -1, 10},
        TimeCase{"one minute: still on at 59 s", 3600, 1, 59, 300, -1, 1},
        TimeCase{"one minute: out at 60 s", 3600, 1, 60, 300, 1, 0},
        TimeCase{"no minutes: out at the first poll", 3600, -1, 0, 300, 1, -1},
        TimeCase{"idle 299 s", 3600, 100, 299, 300, -1, 96},
        TimeCase{"idle 300 s", 3600, 100, 300, 300, 2, 95},
        TimeCase{"idle across midnight", 86300, 100, 300, 300, 2, 95},
        TimeCase{"idle limit 0 never ends the call", 3600, 100, 5000, 0, -1, 17},
        TimeCase{"the lowest count never wraps round", 3600, -32768, 200, 300, 1, -32768}),
    [](const auto& test) { return "case" + std::to_string(test.index); });

TEST_F(SessionTimeTest, OneMinuteCallerSeesZeroBeforeTheEnd) {
  GrantMinutes(1);
  DrawStatusLine(door);
  platform.clock().Advance(60);
  // Moving the last activity to now leaves the time limit as the only one that can end the call.
  door.caller.LastActivity = platform.clock().SecondsOfDay();
  EXPECT_EQ(ExitCodeOf([&] { CheckSessionTime(door); }), 1);
  EXPECT_EQ(Row(25).substr(73), " 0     ");
  EXPECT_NE(ReadFile("error.log").find("Error: time expired\r\n"), std::string::npos);
}

TEST_F(SessionTimeTest, NoRedrawWhenTheCountIsAlreadyBelowZero) {
  GrantMinutes(0);
  door.caller.MinutesLeft = -1;
  // With no time elapsed, -1 / 60 is cut to 0, which is not below the count of -1. Nothing is
  // redrawn, and the call still ends because the count is not positive.
  door.caller.SecondsLeft = -1;
  EXPECT_EQ(ExitCodeOf([&] { CheckSessionTime(door); }), 1);
  EXPECT_EQ(Row(24), std::string(80, ' '));
}

}  // namespace
}  // namespace pollwick
