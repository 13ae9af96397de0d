#include "door/startup/door_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/startup/comm_device.h"
#include "platform/base/fatal_error.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::SimDoorTest;
using test_support::WriteFile;

TEST(CommandTailTest, ArgumentsJoinedByBlanks) {
  struct Case {
    std::vector<std::string> arguments;
    std::string tail;
  };
  // An empty first argument still adds its separator, giving " door.cfg" before the leading blanks
  // are stripped.
  const Case cases[] = {
      {{}, ""},
      {{"door.cfg"}, "door.cfg"},
      {{"door.cfg", "/L"}, "door.cfg /L"},
      {{"", "door.cfg"}, "door.cfg"},
      {{"  door.cfg", "x"}, "door.cfg x"},
  };
  for (const Case& c : cases) {
    // The first entry takes the place of the program name, which CommandTail skips by starting at
    // index 1.
    std::vector<std::string> storage{"pollwick"};
    storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    argv.reserve(storage.size() + 1);
    // These pointers lead into the strings in storage, so storage must be complete before this
    // loop and stay unchanged until the call is over. The closing null follows the C convention
    // for argv and is not part of the count passed.
    for (std::string& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    EXPECT_EQ(CommandTail(static_cast<int>(storage.size()), argv.data()), c.tail);
  }
}

TEST(CommandTailTest, ShowResultsSwitchIsLookedForAfterTheConfigName) {
  // The first word is skipped whatever it looks like, so /Srv/poll.cfg does not count as /S.
  // Doubled blanks make no empty words, and a letter without its slash is no switch.
  const std::pair<const char*, bool> cases[] = {
      {"door.cfg /S", true},    {"door.cfg /l /s", true},    {"  door.cfg  /s", true},   {"door.cfg", false},
      {"/srv/poll.cfg", false}, {"/srv/poll.cfg /L", false}, {"/Srv/poll.cfg /s", true}, {"", false},
      {"door.cfg S", false},
  };
  for (const auto& [tail, shown] : cases) EXPECT_EQ(HasShowResultsSwitch(tail), shown) << tail;
}

TEST(CommandTailTest, ConfigFileNameAndLocalSwitch) {
  struct Case {
    const char* tail;
    const char* name;
    bool local;
  };
  // A word is judged in pairs, and one bad pair rejects all of it. In /usr/local/b.cfg the first
  // pair, /u, would pass as a switch, but the next, "sr", has no slash, so the word holds none;
  // /S/l splits into /S and /L.
  const Case cases[] = {
      {"door.cfg /L", "door.cfg", true},
      {"DOOR.CFG /l", "DOOR.CFG", true},
      {"door.cfg", "door.cfg", false},
      {"", "", false},
      {"/var/lib/poll.cfg", "/var/lib/poll.cfg", false},
      {"/Local/poll.cfg", "/Local/poll.cfg", false},
      {"/var/lib/poll.cfg /L", "/var/lib/poll.cfg", true},
      {"  door.cfg  /l", "door.cfg", true},
      // Only a word made of switches holds one.
      {"door.cfg x/lx", "door.cfg", false},
      {"door.cfg /S/l", "door.cfg", true},
      {"door.cfg /usr/local/b.cfg", "door.cfg", false},
      {"door.cfg L", "door.cfg", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConfigFileName(c.tail), c.name) << c.tail;
    EXPECT_EQ(HasLocalSwitch(c.tail), c.local) << c.tail;
  }
}

TEST(CommandTailTest, Utf8SwitchAnywhereAmongTheSwitches) {
  struct Case {
    const char* tail;
    bool utf8;
  };
  const Case cases[] = {
      {"door.cfg /U", true},      {"door.cfg /u", true}, {"door.cfg /L /U", true}, {"door.cfg /u /l", true},
      {"door.cfg /L/U", true},    {"door.cfg", false},   {"/usr/poll.cfg", false}, {"/Usr/poll.cfg /L", false},
      {"/usr/poll.cfg /u", true}, {"door.cfg U", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasUtf8Switch(c.tail), c.utf8) << c.tail;
    // With no blank in the tail, find gives npos and substr takes the whole string. The shortcut
    // holds because no tail in this table starts with a blank.
    EXPECT_EQ(ConfigFileName(c.tail), std::string(c.tail).substr(0, std::string(c.tail).find(' '))) << c.tail;
  }
}

TEST(CommandTailTest, RebuildSwitchOnlyAfterTheConfigFileName) {
  const struct {
    const char* tail;
    bool rebuild;
  } cases[] = {
      {"door.cfg /R", true},        {"door.cfg /r", true}, {"door.cfg /L /R", true},
      {"/Reports/poll.cfg", false}, {"door.cfg", false},   {"door.cfg /L", false},
  };
  // /Reports/poll.cfg is the case that matters most: a path taken for /R would start a rebuild
  // instead of a normal run.
  for (const auto& c : cases) EXPECT_EQ(HasRebuildSwitch(c.tail), c.rebuild) << c.tail;
}

class DoorConfigTest : public SimDoorTest {
 protected:
  DoorConfigTest() {
    door.caller = CallerInfo{};
    // The drop file needs some content, because an empty one is refused and deleted, which would
    // put the cases that expect a usable file into local mode.
    WriteFile("DOOR.SYS", "COM1:\r\n");
  }
  void Configure(const std::string& line1, const std::string& line2, const std::string& line3,
                 const std::string& line4) {
    // The fifth line marks where the voting booth starts reading, so a test can tell that exactly
    // four lines were taken.
    WriteFile("door.cfg", line1 + "\r\n" + line2 + "\r\n" + line3 + "\r\n" + line4 + "\r\nPOLL\r\n");
    door.config.Close();
    // ReadDoorConfig sets LocalMode only to true and IrqOption only for a valid line, so without a
    // fresh record one case's values would leak into the next.
    door.caller = CallerInfo{};
    ReadDoorConfig(door.caller, door.config, "door.cfg");
  }
};

TEST_F(DoorConfigTest, DropFileLineAndKind) {
  struct Case {
    const char* drop_file;
    const char* kind;
    bool local;
    std::int16_t kind_number;
  };
  const Case cases[] = {
      {"DOOR.SYS", "1", false, 1}, {"door.sys", "2", false, 2},   {"DOOR.SYS", "3", false, 3},
      {"DOOR.SYS", "4", false, 4}, {"DOOR.SYS", "5", true, 0},    {"DOOR.SYS", "0", true, 0},
      {"DOOR.SYS", " 1", true, 0}, {"DOOR.SYS", " 4", true, 0},   {"DOOR.SYS", "1 ", true, 0},
      {"DOOR.SYS", "", true, 0},   {"missing.sys", "1", true, 0}, {" DOOR.SYS", "1", true, 0},
      {"", "1", true, 0},
  };
  for (const Case& c : cases) {
    Configure(c.drop_file, c.kind, "5", "2400");
    const std::string label = std::string(c.drop_file) + " / " + c.kind;
    EXPECT_EQ(door.caller.DropFilePath, c.drop_file) << label;
    EXPECT_EQ(door.caller.LocalMode, c.local) << label;
    EXPECT_EQ(door.caller.DropFileKind, c.kind_number) << label;
    // Lines 3 and 4 count only once the drop file is usable.
    EXPECT_EQ(door.caller.IrqOption, c.local ? "" : ",IR5") << label;
    EXPECT_EQ(door.caller.CommSpeed, c.local ? "" : "2400") << label;
    // Lines 1-4 were read either way; the booth starts at line 5.
    EXPECT_EQ(door.config.NextLine(), "POLL") << label;
  }
}

TEST_F(DoorConfigTest, InterruptLine) {
  struct Case {
    const char* line;
    const char* option;
  };
  // The number is rounded before its range is checked: 1.5 becomes 2 and is accepted, while 15.5
  // becomes 16 and is refused. Text after the number is ignored. An empty option means the port's
  // standard interrupt line.
  const Case cases[] = {
      {"5", ",IR5"}, {"2", ",IR2"},       {"15", ",IR15"}, {"1", ""},       {"16", ""},   {"0", ""},           {"", ""},
      {"-5", ""},    {"  7 irq", ",IR7"}, {"4.6", ",IR5"}, {"1.5", ",IR2"}, {"15.5", ""}, {"99999999999", ""},
  };
  for (const Case& c : cases) {
    Configure("DOOR.SYS", "1", c.line, "38400");
    EXPECT_EQ(door.caller.IrqOption, c.option) << '"' << c.line << '"';
  }
}

TEST_F(DoorConfigTest, SpeedLine) {
  for (const std::int32_t speed : kPortSpeeds) {
    Configure("DOOR.SYS", "1", "", std::to_string(speed));
    EXPECT_EQ(door.caller.CommSpeed, std::to_string(speed));
  }
  struct Case {
    const char* line;
    const char* speed;
  };
  // The rounded value must be in kPortSpeeds, and there is no step to the nearest speed: 14400
  // falls back to 38400. The record gets the number written out again, not the line's text, so
  // 1.152e5 is stored as 115200.
  const Case cases[] = {
      {"14400", "38400"},  {"", "38400"},  {"19200 baud", "19200"}, {"  2400", "2400"},    {"2400.4", "2400"},
      {"-2400", "38400"},  {"0", "38400"}, {"fast", "38400"},       {"1.152e5", "115200"}, {"99999999999999", "38400"},
      {"230400", "38400"},
  };
  for (const Case& c : cases) {
    Configure("DOOR.SYS", "1", "", c.line);
    EXPECT_EQ(door.caller.CommSpeed, c.speed) << '"' << c.line << '"';
  }
}

TEST_F(DoorConfigTest, EmptyDropFileMeansLocalModeAndIsDeleted) {
  WriteFile("DOOR.SYS", "");
  Configure("DOOR.SYS", "1", "5", "2400");
  EXPECT_TRUE(door.caller.LocalMode);
  // The deletion is a side effect of the drop-file check inside ReadDoorConfig.
  EXPECT_FALSE(std::filesystem::exists("DOOR.SYS"));
}

TEST_F(DoorConfigTest, FewerThanFourLinesIsAFailure) {
  // The last line has no line end but still counts, so three reads succeed and the fourth throws.
  WriteFile("door.cfg", "DOOR.SYS\r\n1\r\n5");
  try {
    ReadDoorConfig(door.caller, door.config, "door.cfg");
    FAIL() << "no failure";
  } catch (const DoorFailure& failure) {
    EXPECT_STREQ(failure.what(),
                 "config file door.cfg: line 4 is missing (the file has 3 lines, the door needs at least 4)");
  }
  // Exactly four lines, the last without its end, is enough.
  WriteFile("door.cfg", "DOOR.SYS\r\n1\r\n5\r\n2400");
  // The failed read threw with the file still open, so it is closed before the new contents are
  // read.
  door.config.Close();
  ReadDoorConfig(door.caller, door.config, "door.cfg");
  EXPECT_EQ(door.caller.CommSpeed, "2400");
  EXPECT_EQ(door.config.NextLine(), "");

  EXPECT_THROW(ReadDoorConfig(door.caller, door.config, "missing.cfg"), DoorFailure);
}

TEST_F(DoorConfigTest, EntryTimeFromTheClock) {
  struct Case {
    int hours, minutes, seconds;
    std::int32_t entry;
  };
  // The entry time is in seconds since midnight: 9:05:33 gives 9 * 3600 + 5 * 60 + 33 = 32733, and
  // the last second of the day gives 86399.
  for (const Case c : {Case{23, 59, 59, 86399}, Case{0, 0, 0, 0}, Case{9, 5, 33, 32733}, Case{12, 0, 1, 43201}}) {
    platform.clock().Set(c.hours, c.minutes, c.seconds);
    StampEntryTime(door.caller, platform.clock());
    EXPECT_EQ(door.caller.EntryTime, c.entry);
    EXPECT_EQ(door.caller.LastActivity, c.entry);
  }
}

TEST_F(DoorConfigTest, LocalDefaultsReplaceTheDropFilesCaller) {
  struct Case {
    std::int16_t cap;
    std::int16_t minutes;
    std::int32_t seconds;
  };
  // A cap counts only between 1 and 9998; zero and negative values give the full 9999 minutes. The
  // seconds include the 59 of the minute under way, so a cap of 30 gives 30 * 60 + 59 = 1859.
  for (const Case c : {Case{0, 9999, 599999}, Case{30, 30, 1859}, Case{9998, 9998, 599939}, Case{9999, 9999, 599999},
                       Case{-5, 9999, 599999}}) {
    door.settings.DoorMinutesCap = c.cap;
    door.caller = CallerInfo{};
    // These are values a drop file could have left behind, so the checks below show that they are
    // replaced and not merely at their defaults.
    door.caller.UserName = "John Q. Public";
    door.caller.CommPort = 2;
    door.caller.CommDevice = "COM2:";
    door.caller.DropFilePath = "DOOR.SYS";
    door.caller.DropFileKind = 1;
    door.caller.IrqOption = ",IR5";
    door.caller.CommSpeed = "2400";
    door.caller.MinutesLeft = 42;
    SetLocalDefaults(door.caller, door.settings);
    const CallerInfo& caller = door.caller;
    EXPECT_EQ(caller.UserName, "Sysop");
    EXPECT_TRUE(caller.AnsiEnabled);
    EXPECT_EQ(caller.ConnectText, "(LOCAL)");
    EXPECT_EQ(caller.Location, "local system");
    EXPECT_EQ(caller.CommPort, 0);
    EXPECT_EQ(caller.CommDevice, "COM0:");
    EXPECT_EQ(caller.DropFilePath, "");
    EXPECT_EQ(caller.DropFileKind, 0);
    EXPECT_EQ(caller.IrqOption, "");
    EXPECT_EQ(caller.CommSpeed, "38400");
    EXPECT_EQ(caller.MinutesLeft, c.minutes) << c.cap;
    EXPECT_EQ(caller.SecondsLeft, c.seconds) << c.cap;
  }
}

}  // namespace
}  // namespace pollwick
