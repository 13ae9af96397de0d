#include "door/startup/door_startup.h"

#include <gtest/gtest.h>

#include "tests/support/console_text.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::RowText;
using test_support::SimDoorTest;
using test_support::WriteFile;

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A DORINFO caller on COM2 with interrupt line 5 at 19200: the channel opens
// on that port and speed, the caller gets the reset and the form feed, and the
// status line is drawn.
TEST_F(SimDoorTest, RemoteStartUpOpensTheNamedPortAndClearsBothScreens) {
  WriteFile("DORINFO1.DEF", Lines({"BBS", "SYSOP", "", "COM2", "19200 BAUD-R,N,8,1", "0", "JOHN", "SMITH",
                                   "Springfield", "1", "100", "61"}));
  WriteFile("door.cfg", Lines({"DORINFO1.DEF", "2", "5", "19200", "line five"}));
  door.settings.DoorMinutesCap = 30;
  DoorStartup(door, "door.cfg");

  EXPECT_EQ(platform.OpenedPort(), 2);
  EXPECT_EQ(platform.OpenedSpeed(), 19200);
  EXPECT_EQ(door.caller.IrqOption, ",IR5");
  EXPECT_TRUE(door.line.IsOpen());
  EXPECT_EQ(platform.caller()->Received(), "\x1b[0m\x0c");
  EXPECT_EQ(door.caller.MinutesLeft, 30);
  EXPECT_EQ(door.caller.SecondsLeft, 1859);
  EXPECT_EQ(RowText(door.console(), 24).substr(0, 11), " John Smith");
  EXPECT_EQ(NextConfigLine(door), "line five");
  EXPECT_EQ(NextConfigLine(door), "");
}

// /L makes the sysop the caller even when the drop file names a port: no
// channel is opened, and what is printed stays on the console.
TEST_F(SimDoorTest, LocalStartUpOpensNoLine) {
  WriteFile("DORINFO1.DEF", Lines({"BBS", "SYSOP", "", "COM2", "19200 BAUD-R,N,8,1", "0", "JOHN", "SMITH",
                                   "Springfield", "1", "100", "61"}));
  WriteFile("door.cfg", Lines({"DORINFO1.DEF", "2", "5", "19200"}));
  DoorStartup(door, "door.cfg /L");

  EXPECT_EQ(platform.OpenedPort(), 0);
  EXPECT_FALSE(door.line.IsOpen());
  EXPECT_EQ(door.caller.UserName, "Sysop");
  EXPECT_EQ(RowText(door.console(), 24).substr(0, 6), " Sysop");
}

}  // namespace
}  // namespace pollwick
