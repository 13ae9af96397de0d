#include "door/session/session_time.h"

#include <gtest/gtest.h>

#include "door/session/status_line.h"
#include "door/startup/door_config.h"
#include "door/startup/drop_file.h"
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

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionTimeTest,
    ::testing::Values(TimeCase{"midnight crossing keeps counting forward", 86370, 10, 40, 300, -1, 10},
                      TimeCase{"first minute goes after 60 s", 3600, 10, 60, 300, -1, 9},
                      TimeCase{"59 s keeps the count", 3600, 10, 59, 300, -1, 10},
                      TimeCase{"one minute: still on at 59 s", 3600, 1, 59, 300, -1, 1},
                      TimeCase{"no minutes: out at the first poll", 3600, -1, 0, 300, 1, -1},
                      TimeCase{"idle 299 s", 3600, 100, 299, 300, -1, 96},
                      TimeCase{"idle 300 s", 3600, 100, 300, 300, 2, 95},
                      TimeCase{"idle across midnight", 86300, 100, 300, 300, 2, 95},
                      TimeCase{"idle limit 0 never ends the call", 3600, 100, 5000, 0, -1, 17},
                      TimeCase{"the lowest count never wraps round", 3600, -32768, 200, 300, 1, -32768}),
    [](const auto& test) { return test_support::CaseName(test.param.name); });

// The grant as the drop file gives it, read as start-up reads it: the last
// second of the call (-1 for none) and the first at which the time limit ends
// it. A count of 1 or more ends when that many minutes have passed; a count
// of 0 keeps the caller 59 s; below 0 the call ends at once.
struct GrantCase {
  const char* name;
  std::string drop_file;
  int kind;  // 1 DOOR.SYS, 3 CHAIN.TXT
  int minutes_left;
  int last_second_on;
  int first_second_out;
};

void PrintTo(const GrantCase& c, std::ostream* out) { *out << c.name; }

std::string DropFileWithLine(int number, int lines, const std::string& value) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += (i == number ? value : std::string("1")) + "\r\n";
  return text;
}

GrantCase DoorSysGrant(const char* name, int minutes, int left, int last_on, int first_out) {
  return {name, DropFileWithLine(19, 52, std::to_string(minutes)), 1, left, last_on, first_out};
}

GrantCase ChainTxtGrant(const char* name, int seconds, int left, int last_on, int first_out) {
  return {name, DropFileWithLine(16, 32, std::to_string(seconds)), 3, left, last_on, first_out};
}

class GrantTest : public SimDoorTest, public ::testing::WithParamInterface<GrantCase> {};

TEST_P(GrantTest, TheTimeLimitEndsTheCallWhenTheGrantSays) {
  const GrantCase& c = GetParam();
  test_support::WriteFile("drop.txt", c.drop_file);
  door.caller.DropFilePath = "drop.txt";
  door.caller.DropFileKind = static_cast<std::int16_t>(c.kind);
  ReadDropFile(door.caller);
  SetTimeLimit(door.caller, door.settings);
  ASSERT_EQ(door.caller.MinutesLeft, c.minutes_left);
  door.settings.IdleTimeoutSeconds = 0;
  door.caller.EntryTime = platform.clock().SecondsOfDay();
  const auto exit_at = [&](int second) {
    platform.clock().Set(12, 0, 0);
    platform.clock().Advance(second);
    return ExitCodeOf([&] { CheckSessionTime(door); });
  };
  if (c.last_second_on >= 0) {
    EXPECT_EQ(exit_at(c.last_second_on), -1);
  }
  EXPECT_EQ(exit_at(c.first_second_out), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GrantTest,
    ::testing::Values(DoorSysGrant("one minute", 1, 0, 58, 59), DoorSysGrant("two minutes", 2, 1, 59, 60),
                      DoorSysGrant("an hour", 60, 59, 3539, 3540), ChainTxtGrant("59 seconds", 59, -1, -1, 0),
                      ChainTxtGrant("60 seconds", 60, 0, 58, 59), ChainTxtGrant("119 seconds", 119, 0, 58, 59),
                      ChainTxtGrant("120 seconds", 120, 1, 59, 60)),
    [](const auto& test) { return test_support::CaseName(test.param.name); });

// Part of the count shown: a count of 1 shows until the minute has passed and
// 0 is drawn as the call ends; a count of 0 shows 0 for its 59 s.
TEST_F(SessionTimeTest, TheStatusLineShowsTheCountDownToZero) {
  GrantMinutes(1);
  DrawStatusLine(door);
  platform.clock().Advance(59);
  door.caller.LastActivity = platform.clock().SecondsOfDay();
  EXPECT_EQ(ExitCodeOf([&] { CheckSessionTime(door); }), -1);
  EXPECT_EQ(Row(25).substr(73), " 1     ");
  platform.clock().Advance(1);
  door.caller.LastActivity = platform.clock().SecondsOfDay();
  EXPECT_EQ(ExitCodeOf([&] { CheckSessionTime(door); }), 1);
  EXPECT_EQ(Row(25).substr(73), " 0     ");
  EXPECT_NE(ReadFile("error.log").find("Error: time expired\r\n"), std::string::npos);

  GrantMinutes(0);
  DrawStatusLine(door);
  platform.clock().Advance(58);
  door.caller.LastActivity = platform.clock().SecondsOfDay();
  EXPECT_EQ(ExitCodeOf([&] { CheckSessionTime(door); }), -1);
  EXPECT_EQ(Row(25).substr(73), " 0     ");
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
