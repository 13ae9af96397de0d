// The two records the kit keeps for the whole run: who the caller is and what
// the call allows (CallerInfo), and what the voting booth asks of the kit
// (DoorSettings).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/text/line_end.h"

namespace pollwick {

// The status line has room for four digits of minutes.
inline constexpr std::int16_t kMostMinutes = 9999;

struct ColorPair {
  std::int16_t foreground = 7;
  std::int16_t background = 0;
};

struct DoorSettings {
  std::string ProgramTitle;
  ColorPair ConsoleColors{7, 0};
  ColorPair StatusLineColors{0, 7};
  bool KeepTypeAhead = false;
  std::int16_t IdleTimeoutSeconds = 300;
  std::int16_t DoorMinutesCap = 0;
  std::string MorePrompt;
  std::string AsleepMessage;
  std::string OutOfTimeMessage;
};

struct CallerInfo {
  std::string UserName;
  std::string Location;
  std::string ConnectText;
  bool AnsiEnabled = false;
  std::int16_t MinutesLeft = 0;
  std::int32_t SecondsLeft = 0;
  std::int32_t EntryTime = 0;
  std::int32_t LastActivity = 0;
  bool LocalMode = false;
  std::int16_t CommPort = 0;
  std::string CommDevice;
  std::string CommSpeed;
  std::string IrqOption;
  std::string DropFilePath;
  std::int16_t DropFileKind = 0;
  // The socket a DOOR32.SYS names for a telnet caller, -1 for none.
  std::int32_t SocketHandle = -1;
  // The BBS's node for this call (DOOR.SYS line 4, DOOR32.SYS line 11) when
  // that line is 1-4 decimal digits, else -1.
  std::int16_t NodeNumber = -1;
  // The caller's security level from the drop file, 0-65535.
  std::int32_t SecurityLevel = 0;
  // The sysop's line when the drop file's level line holds no number (read
  // as 0); given only where a poll asks for a level.
  std::string SecurityLevelNote;
};

// The sysop at the console may do everything.
inline constexpr std::int32_t kLocalSecurityLevel = 65535;

inline std::int32_t CallerSecurityLevel(const CallerInfo& caller) {
  return caller.LocalMode ? kLocalSecurityLevel : caller.SecurityLevel;
}

}  // namespace pollwick
