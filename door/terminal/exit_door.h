// The one way the door ends, the three forced endings and the error log.
// ExitDoor throws DoorExit; main catches it, so every path unwinds and closes
// what is open before the process ends with the code.
#pragma once

#include <string>

namespace pollwick {

struct Door;

struct DoorExit {
  int code;
};

namespace exit_code {
inline constexpr int kBoothEnd = 0;
inline constexpr int kTimeExpired = 1;
inline constexpr int kIdleTimeout = 2;
inline constexpr int kCarrierLost = 3;
inline constexpr int kSysopKick = 4;
}  // namespace exit_code

inline constexpr const char* kErrorLogName = "error.log";

void LogError(Door& door, const std::string& message);
[[noreturn]] void ExitDoor(Door& door, int code);
[[noreturn]] void CarrierLost(Door& door);
[[noreturn]] void TimeExpired(Door& door);
[[noreturn]] void IdleTimeout(Door& door);

}  // namespace pollwick

namespace pollwick {

// Ends the run in order when SIGHUP, SIGTERM or SIGINT has arrived: a hang-up
// of a remote caller is a lost carrier, any other signal ends with 128 + its
// number. Returns when no signal is pending.
void EndOnSignal(Door& door);

}  // namespace pollwick
