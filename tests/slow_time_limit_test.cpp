// A caller granted 1 minute keeps the ballot for its 59 seconds (the door
// gives a minute less than the BBS grants, plus 59 seconds), then the time
// limit ends the call with code 1. Lasts a minute: labelled slow.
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
  EXPECT_EQ(door.WaitExit(Milliseconds(5000)), 1);
  // 59 s plus the rest of the starting second and the door's start-up; a
  // loaded machine adds a little, and the old arithmetic would give 119 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(63000));
  EXPECT_NE(door.caller().Received().find("You're outta time for today!"), std::string::npos);
  const std::optional<std::string> log = dir.Read("error.log");
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("Error: time expired\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pollwick::process_testing
