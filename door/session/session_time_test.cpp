/*
 * Checks the countdown of granted minutes and the idle limit at the seconds where their results
 * change. The table test sets the clock and the caller's fields by hand, advances the clock once
 * and makes a single CheckSessionTime call, then compares the exit code and the remaining count.
 * The two tests after it look at the status line as well, to see when it is redrawn and when it is
 * left alone.
 */
#include "door/session/session_time.h"

#include <gtest/gtest.h>

#include "door/session/status_line.h"
#include "tests/support/case_name.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::ReadFile;
using test_support::SimDoorTest;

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

void PrintTo(const TimeCase& c, std::ostream* out) { *out << c.name; }

class SessionTimeTest : public SimDoorTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(SessionTimeTest, LimitsActAtTheirBoundaries) {
  const TimeCase& c = GetParam();
  platform.clock().Set(c.entry_seconds / 3600, c.entry_seconds / 60 % 60, c.entry_seconds % 60);
  door.caller.MinutesLeft = static_cast<std::int16_t>(c.minutes);
  // The 59 extra seconds make the count a rounded-down one: a count of 1 stands for 119 s, and a
  // count of 0 still leaves 59 s.
  door.caller.SecondsLeft = c.minutes * 60 + 59;
  door.caller.EntryTime = c.entry_seconds;
  door.caller.LastActivity = c.entry_seconds;
  door.settings.IdleTimeoutSeconds = static_cast<std::int16_t>(c.idle_limit);
  platform.clock().Advance(c.later);
  EXPECT_EQ(ExitCodeOf([&] { CheckSessionTime(door); }), c.expected_exit) << c.name;
  EXPECT_EQ(door.caller.MinutesLeft, c.expected_minutes) << c.name;
}

// Midnight row: entry at 86370 plus 40 s reads as 10 on the clock, and 10 - 86370 + 86400 gives 40
// s elapsed; (659 - 40) / 60 keeps the count at 10. Lowest count: (-1966021 - 200) / 60 is -32770,
// which is held at -32768, because narrowed to 16 bits it would turn into 32766.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionTimeTest,
    ::testing::Values(TimeCase{"midnight crossing keeps counting forward", 86370, 10, 40, 300, -1, 10},
                      TimeCase{"first minute goes after 60 s", 3600, 10, 60, 300, -1, 9},
                      TimeCase{"59 s keeps the count", 3600, 10, 59, 300, -1, 10},
                      TimeCase{"one minute: still on at 59 s", 3600, 1, 59, 300, -1, 1},
                      TimeCase{"count 1 (2 minutes granted): still on at 118 s", 3600, 1, 118, 300, -1, 0},
                      TimeCase{"count 1 (2 minutes granted): out at 119 s", 3600, 1, 119, 300, 1, 0},
                      TimeCase{"count 0 (1 minute granted): still on at 58 s", 3600, 0, 58, 300, -1, 0},
                      TimeCase{"count 0 (1 minute granted): out at 59 s", 3600, 0, 59, 300, 1, 0},
                      TimeCase{"no minutes: out at the first poll", 3600, -1, 0, 300, 1, -1},
                      TimeCase{"idle 299 s", 3600, 100, 299, 300, -1, 96},
                      TimeCase{"idle 300 s", 3600, 100, 300, 300, 2, 95},
                      TimeCase{"idle across midnight", 86300, 100, 300, 300, 2, 95},
                      TimeCase{"idle limit 0 never ends the call", 3600, 100, 5000, 0, -1, 17},
                      TimeCase{"the lowest count never wraps round", 3600, -32768, 200, 300, 1, -32768}),
    [](const auto& test) { return test_support::CaseName(test.param.name); });

TEST_F(SessionTimeTest, OneMinuteCallerSeesZeroBeforeTheEnd) {
  GrantMinutes(1);
  DrawStatusLine(door);
  platform.clock().Advance(118);
  door.caller.LastActivity = platform.clock().SecondsOfDay();
  EXPECT_EQ(ExitCodeOf([&] { CheckSessionTime(door); }), -1);
  // The text and fields before the count fill 73 columns, so this offset picks out the 6-wide
  // number and the closing blank.
  EXPECT_EQ(Row(25).substr(73), " 0     ");
  platform.clock().Advance(1);
  door.caller.LastActivity = platform.clock().SecondsOfDay();
  EXPECT_EQ(ExitCodeOf([&] { CheckSessionTime(door); }), 1);
  EXPECT_EQ(Row(25).substr(73), " 0     ");
  EXPECT_NE(ReadFile("error.log").find("Error: time expired\r\n"), std::string::npos);
}

TEST_F(SessionTimeTest, NoRedrawWhenTheCountIsAlreadyBelowZero) {
  GrantMinutes(0);
  // Zero seconds have passed, and -1 / 60 truncates to 0. The held count of -1 is not above that,
  // so the status line is not drawn and row 24 stays blank, yet the call still ends because 0 >=
  // -1.
  door.caller.MinutesLeft = -1;
  door.caller.SecondsLeft = -1;
  EXPECT_EQ(ExitCodeOf([&] { CheckSessionTime(door); }), 1);
  EXPECT_EQ(Row(24), std::string(80, ' '));
}

}  // namespace
}  // namespace pollwick
