// A door on the simulated machine, run in a scratch directory, for tests that
// drive the kit in-process.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "door/session/door.h"
#include "door/session/door_startup.h"
#include "door/session/exit_door.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_platform.h"

namespace pollwick::test_support {

inline void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SimDoorTest : public ::testing::Test {
 protected:
  SimDoorTest() {
    door.caller.UserName = "Sysop";
    door.settings.AsleepMessage = "Apparently you've fallen asleep!";
    door.settings.OutOfTimeMessage = "You're outta time for today!";
  }

  // Puts a caller on port 1, with the simulated channel as the far end.
  SimCommChannel& MakeRemote() {
    UseCallerChannel(door, platform.OpenComm(1, 38400));
    door.caller.CommPort = 1;
    return *platform.caller();
  }

  // Gives the caller plenty of time, entering now.
  void GrantMinutes(int minutes) {
    door.caller.MinutesLeft = static_cast<std::int16_t>(minutes);
    door.caller.SecondsLeft = minutes * 60 + 59;
    door.caller.EntryTime = platform.clock().SecondsOfDay();
    door.caller.LastActivity = door.caller.EntryTime;
  }

  // Screen row as text (glyphs only).
  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= Console::kColumns; ++column) {
      text += static_cast<char>(platform_console().At(row, column).glyph);
    }
    return text;
  }

  // Runs body and answers the exit code it ended with, or -1 when it returned.
  template <typename Body>
  int ExitCodeOf(Body body) {
    try {
      body();
    } catch (const DoorExit& exit) {
      return exit.code;
    }
    return -1;
  }

  ScratchDir scratch{ScratchDir::kWorkingDirectory};
  SimPlatform platform;
  Door door{platform};

 private:
  const Console& platform_console() const { return const_cast<SimPlatform&>(platform).console(); }
};

}  // namespace pollwick::test_support
