#include "door/session/exit_door.h"

#include <gtest/gtest.h>

#include <functional>

#include "door/session/session_time.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::ReadFile;
using test_support::SimDoorTest;

std::string Entry(const std::string& user, const std::string& message) {
  return "12-21-1998, 14:03:27 ******************************\r\nUser : " + user + "\r\nError: " + message + "\r\n";
}

class ForcedEndingTest : public SimDoorTest {
 protected:
  ForcedEndingTest() {
    platform.clock().SetDate("12-21-1998");
    platform.clock().Set(14, 3, 27);
  }
};

// The time and idle limits end the run at once: a pause would let a caller
// who stopped reading hold the door past its limit.
TEST_F(ForcedEndingTest, EachEndingTellsTheCallerLogsAndExitsWithItsCodeWithoutAPause) {
  struct Case {
    const char* name;
    std::function<void(Door&)> end;
    std::string shown;
    std::string logged;  // "" for no entry
    int paused_seconds;
    int code;
  };
  const Case cases[] = {
      {"time limit", TimeExpired, "You're outta time for today!", "time expired", 0, 1},
      {"idle limit", IdleTimeout, "Apparently you've fallen asleep!", "keyboard input timeout exceeded", 0, 2},
      {"carrier lost", CarrierLost, "", "no carrier", 0, 3},
      {"booth end", [](Door& d) { ExitDoor(d, 0); }, "", "", 0, 0},
      {"sysop's kick", [](Door& d) { ExitDoor(d, 4); }, "", "", 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove("error.log");
    platform.clock().Set(14, 3, 27);
    SimCommChannel& caller = MakeRemote();
    const int paused_before = platform.clock().PausedSeconds();
    EXPECT_EQ(ExitCodeOf([&] { c.end(door); }), c.code);
    EXPECT_EQ(caller.Received(), c.shown);
    EXPECT_EQ(ReadFile("error.log"), c.logged.empty() ? "" : Entry("Sysop", c.logged));
    EXPECT_EQ(platform.clock().PausedSeconds() - paused_before, c.paused_seconds);
    EXPECT_TRUE(caller.Closed()) << "every end closes the channel";
  }
}

TEST_F(ForcedEndingTest, TheMessageReachesTheCallerBeforeTheLogEntry) {
  SimCommChannel& caller = MakeRemote();
  std::string log_when_sent = "not sent";
  caller.on_write = [&](char) { log_when_sent = ReadFile("error.log"); };
  ExitCodeOf([&] { TimeExpired(door); });
  EXPECT_EQ(log_when_sent, "");
}

TEST_F(ForcedEndingTest, AMessageTheFullLineCannotTakeIsDroppedAndTheRunEndsAnyway) {
  for (const auto& end : {TimeExpired, IdleTimeout}) {
    std::remove("error.log");
    SimCommChannel& caller = MakeRemote();
    caller.Block();  // no while_blocked: waiting for room would be a stall
    EXPECT_EQ(ExitCodeOf([&] { end(door); }), end == TimeExpired ? 1 : 2);
    EXPECT_EQ(caller.Received(), "");
    EXPECT_NE(ReadFile("error.log"), "");
  }
}

TEST_F(ForcedEndingTest, TheLogIsCreatedOnceAndThenOnlyGrows) {
  MakeRemote();
  door.caller.UserName = "John Smith";
  ExitCodeOf([&] { CarrierLost(door); });
  ExitCodeOf([&] { IdleTimeout(door); });
  EXPECT_EQ(ReadFile("error.log"),
            Entry("John Smith", "no carrier") + Entry("John Smith", "keyboard input timeout exceeded"));
}

TEST_F(ForcedEndingTest, CarrierDroppingDuringTheTimeOutMessageIsALostCarrier) {
  SimCommChannel& caller = MakeRemote();
  caller.HangUp();
  EXPECT_EQ(ExitCodeOf([&] { TimeExpired(door); }), 3);
  EXPECT_EQ(ReadFile("error.log"), Entry("Sysop", "no carrier"));
}

}  // namespace
}  // namespace pollwick
