// A caller granted 1 minute keeps the ballot for 59 seconds (a count of 0
// minutes), then the time limit ends the call: the message stays in view for
// 2 s before the door ends with code 1. Lasts a minute: labelled slow.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

TEST(SlowTimeLimit, OneMinuteCallerKeepsTheBallotFiftyNineSeconds) {
  ScratchDir dir;
  PollSetup poll;
  poll.choices = {"Yes", "No"};
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", true, 1));
  dir.WriteLines("poll.ans", {"The ballot screen"});

  const auto start = std::chrono::steady_clock::now();
  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller("\x1b[8;37H\x1b[0;30;47m Yes "));
  // The door counts whole seconds from a start that may lie late in one.
  PumpFor(Milliseconds(57500) - std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - start));
  EXPECT_FALSE(door.Ended()) << "put out before 58 s";
  ASSERT_TRUE(door.WaitForCaller("You're outta time for today!", Milliseconds(5000)));
  const auto told = std::chrono::steady_clock::now();
  // 59 s plus the rest of the starting second and the door's start-up; a
  // loaded machine adds a little.
  EXPECT_LT(told - start, std::chrono::milliseconds(61000));
  EXPECT_EQ(door.WaitExit(Milliseconds(5000)), 1);
  // The pause, less the moment the message took to reach the test.
  EXPECT_GE(std::chrono::steady_clock::now() - told, std::chrono::milliseconds(1500)) << "no pause";
  const std::optional<std::string> log = dir.Read("error.log");
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("Error: time expired\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pollwick::process_testing
