// How the run ends: ExitDoor throws DoorExit with the code the BBS reads, and
// main catches it, so every path unwinds and closes what is open.
#pragma once

namespace pollwick {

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

}  // namespace pollwick
