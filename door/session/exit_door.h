// The one way the door ends, the lost carrier, the signals and the error log.
// ExitDoor throws DoorExit; main catches it, so every path unwinds and closes
// what is open before the process ends with the code.
#pragma once

#include <string>

#include "door/session/door_exit.h"

namespace pollwick {

struct Door;

inline constexpr const char* kErrorLogName = "error.log";

void LogError(Door& door, const std::string& message);
[[noreturn]] void ExitDoor(Door& door, int code);
[[noreturn]] void CarrierLost(Door& door);

// Ends the run in order when SIGHUP, SIGTERM or SIGINT has arrived: a hang-up
// of a remote caller is a lost carrier, any other signal ends with 128 + its
// number. Returns when no signal is pending.
void EndOnSignal(Door& door);

}  // namespace pollwick
