#include "door/session/door_startup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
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
// on that port and speed, the caller gets the reset and the clear, and the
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
  EXPECT_EQ(platform.caller()->Received(), "\x1b[0m\x0c\x1b[2J\x1b[H");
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

// A run in a scratch working directory whose caller is on standard I/O.
struct StdioCaller {
  test_support::ScratchDir scratch{test_support::ScratchDir::kWorkingDirectory};
  SimPlatform platform;
  Door door{platform};
  StdioCaller() { platform.PutCallerOnStandardIo(); }
};

// With a caller on standard I/O the fall-back to the sysop's session would
// hand the caller the sysop's seat: each of its causes is a failure instead,
// naming the drop file and what is wrong, and nothing is drawn.
TEST(StdioCallerStartUp, NeverFallsBackToLocalMode) {
  struct Case {
    const char* label;
    std::optional<std::string> drop_file;  // written when set
    std::string kind;
    std::string expected;
  };
  std::vector<std::string> local_logon(52, "");
  local_logon[0] = "COM0:";
  local_logon[9] = "JANE DOE";
  const Case cases[] = {
      {"missing", std::nullopt, "1", "drop file DOOR.SYS: no such file;"},
      {"empty", "", "1", "drop file DOOR.SYS: is empty;"},
      {"other kind", "x\r\n", "5", "drop file DOOR.SYS: configuration line 2 is not a drop-file kind"},
      {"local logon", Lines(local_logon), "1", "drop file DOOR.SYS: names no port (COM0:);"},
      {"local DORINFO logon",
       Lines({"BBS", "SYSOP", "", "COM0", "0 BAUD", "0", "JANE", "DOE", "Here", "1", "100", "61"}), "2",
       "drop file DOOR.SYS: names no port (COM0:);"},
  };
  for (const Case& c : cases) {
    StdioCaller run;
    Door& door = run.door;
    SimPlatform& platform = run.platform;
    if (c.drop_file) WriteFile("DOOR.SYS", *c.drop_file);
    WriteFile("door.cfg", Lines({"DOOR.SYS", c.kind, "", "38400"}));
    try {
      DoorStartup(door, "door.cfg");
      ADD_FAILURE() << c.label << ": started";
    } catch (const DoorFailure& failure) {
      EXPECT_EQ(std::string(failure.what()).rfind(c.expected, 0), 0u) << c.label << ": " << failure.what();
      EXPECT_NE(std::string(failure.what()).find("/L"), std::string::npos) << c.label;
    }
    EXPECT_TRUE(platform.KeptOffStandardIo()) << c.label;
    EXPECT_EQ(RowText(door.console(), 24), "") << c.label << ": the status line was drawn";
  }
}

// A fault before the caller's line opens ends the run with the sysop's screen
// already off standard output, so the last flush sends the caller nothing.
TEST(StdioCallerStartUp, StandardIoIsLeftAloneBeforeTheFirstFault) {
  StdioCaller run;
  Door& door = run.door;
  SimPlatform& platform = run.platform;
  WriteFile("DOOR.SYS", "COM1:\r\n");
  WriteFile("door.cfg", Lines({"DOOR.SYS", "1", "", "38400"}));
  EXPECT_THROW(DoorStartup(door, "door.cfg"), DoorFailure);
  EXPECT_TRUE(platform.KeptOffStandardIo());
}

// The usage screen goes nowhere the sysop looks: standard error says why.
TEST(StdioCallerStartUp, UsageScreenAlsoTellsTheSysop) {
  StdioCaller run;
  Door& door = run.door;
  SimPlatform& platform = run.platform;
  try {
    DoorStartup(door, "nosuch.cfg");
    ADD_FAILURE() << "started";
  } catch (const DoorExit& exit) {
    EXPECT_EQ(exit.code, 10);
    EXPECT_EQ(exit.sysop_note,
              "config file nosuch.cfg in " + CurrentDirectory() +
                  ": no such file; syntax: pollwick <config-file> [<poll-config-file> ...] [/D:drop-file] [/L] [/S] "
                  "[/U] [/C] or pollwick <config-file> [<poll-config-file> ...] /R");
  }
  EXPECT_TRUE(platform.KeptOffStandardIo());
}

TEST(StdioCallerStartUp, LocalSwitchStillStartsTheSysopsSession) {
  StdioCaller run;
  Door& door = run.door;
  SimPlatform& platform = run.platform;
  WriteFile("door.cfg", Lines({"DOOR.SYS", "1", "", "38400"}));
  DoorStartup(door, "door.cfg /L");
  EXPECT_EQ(door.caller.UserName, "Sysop");
  EXPECT_FALSE(platform.KeptOffStandardIo());
}

TEST_F(SimDoorTest, UsageScreenThenTheEndWithCodeZero) {
  door.console().Write("old text");
  EXPECT_EQ(ExitCodeOf([&] { ShowUsage(door); }), 0);
  EXPECT_TRUE(door.caller.AnsiEnabled);

  struct Span {
    int row;
    int column;
    std::string text;
    std::uint8_t attribute;
  };
  const Span spans[] = {
      {1, 1, "Config file not passed on command line!", 0x8C},
      {3, 1, "Proper syntax is:  ", 0x0B},
      {3, 20, "<door filename> <config filename>", 0x07},
      {5, 1, "Example:           ", 0x0B},
      {5, 20, "door.exe door.cfg", 0x0F},
      {8, 1, "Or to run the door in ", 0x0B},
      {8, 23, "LOCAL MODE", 0x0A},
      {8, 33, " with the username of Sysop, the syntax is:", 0x0B},
      {10, 1, "           <door filename> <config filename> /L", 0x07},
      {12, 1, "Example:   ", 0x0B},
      {12, 12, "door.exe door.cfg /L", 0x0F},
  };
  for (const Span& span : spans) {
    EXPECT_EQ(Row(span.row).substr(static_cast<std::size_t>(span.column - 1), span.text.size()), span.text) << span.row;
    for (std::size_t i = 0; i < span.text.size(); ++i) {
      ASSERT_EQ(door.console().At(span.row, span.column + static_cast<int>(i)).attribute, span.attribute)
          << "row " << span.row << " column " << span.column + static_cast<int>(i);
    }
  }
  const std::string blank(80, ' ');
  std::vector<std::string> rows;
  for (int row = 1; row <= 14; ++row) rows.push_back(Row(row));
  for (const int row : {2, 4, 6, 7, 9, 11, 13, 14}) EXPECT_EQ(rows[static_cast<std::size_t>(row - 1)], blank) << row;
  EXPECT_EQ(Row(1).substr(39), std::string(41, ' '));
  // Every piece ends its line: the cursor waits on the row below the last.
  EXPECT_EQ(door.console().CursorRow(), 13);
  EXPECT_EQ(door.console().CursorColumn(), 1);
}

}  // namespace
}  // namespace pollwick
