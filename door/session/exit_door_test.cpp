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

// A time-out message starts on a line of its own; an ANSI caller gets the
// normal colours before it and as the last bytes of every ending, except
// after a lost carrier, when nothing more is sent. The time and idle limits
// keep the message in view for 2 s when the line took it at once.
TEST_F(ForcedEndingTest, EachEndingTellsTheCallerLogsPausesAndExitsWithItsCode) {
  struct Case {
    const char* name;
    std::function<void(Door&)> end;
    std::string shown;
    std::string logged;  // "" for no entry
    int paused_seconds;
    int code;
  };
  const Case cases[] = {
      {"time limit", TimeExpired, "\r\nYou're outta time for today!", "time expired", 2, 1},
      {"idle limit", IdleTimeout, "\r\nApparently you've fallen asleep!", "keyboard input timeout exceeded", 2, 2},
      {"carrier lost", CarrierLost, "", "no carrier", 0, 3},
      {"booth end", [](Door& d) { ExitDoor(d, 0); }, "", "", 0, 0},
      {"sysop's kick", [](Door& d) { ExitDoor(d, 4); }, "", "", 0, 4},
  };
  for (const bool ansi : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (ansi ? ", ANSI" : ", plain"));
      std::remove("error.log");
      platform.clock().Set(14, 3, 27);
      SimCommChannel& caller = MakeRemote();
      door.caller.AnsiEnabled = ansi;
      const int paused_before = platform.clock().PausedSeconds();
      EXPECT_EQ(ExitCodeOf([&] { c.end(door); }), c.code);
      std::string shown = c.shown;
      if (ansi && !shown.empty()) shown = "\x1b[0m" + shown;
      if (ansi && c.code != 3) shown += "\x1b[0m";
      EXPECT_EQ(caller.Received(), shown);
      EXPECT_EQ(ReadFile("error.log"), c.logged.empty() ? "" : Entry("Sysop", c.logged));
      EXPECT_EQ(platform.clock().PausedSeconds() - paused_before, c.paused_seconds);
      EXPECT_TRUE(caller.Closed()) << "every end closes the channel";
    }
  }
}

// A caller who stopped reading cannot hold up the end: the closing words
// that the line does not take at once are dropped, and the run ends without
// the pause.
TEST_F(ForcedEndingTest, ClosingBytesTheLineDoesNotTakeAreDroppedWithoutAPause) {
  const std::function<void(Door&)> endings[] = {TimeExpired, IdleTimeout};
  for (const auto& end : endings) {
    std::remove("error.log");
    SimCommChannel& caller = MakeRemote();
    door.caller.AnsiEnabled = true;
    caller.StopTakingOutputAtOnce();
    const int paused_before = platform.clock().PausedSeconds();
    const int code = ExitCodeOf([&] { end(door); });
    EXPECT_TRUE(code == 1 || code == 2) << code;
    EXPECT_EQ(caller.Received(), "");
    EXPECT_EQ(ReadFile("error.log"), Entry("Sysop", code == 1 ? "time expired" : "keyboard input timeout exceeded"));
    EXPECT_EQ(platform.clock().PausedSeconds(), paused_before);
  }
}

TEST_F(ForcedEndingTest, TheMessageReachesTheCallerBeforeTheLogEntry) {
  SimCommChannel& caller = MakeRemote();
  std::string log_when_sent = "not sent";
  caller.on_write = [&](char) { log_when_sent = ReadFile("error.log"); };
  ExitCodeOf([&] { TimeExpired(door); });
  EXPECT_EQ(log_when_sent, "");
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
