// How the run ends: ExitDoor throws DoorExit with the code the BBS reads, and
// main catches it, so every path unwinds and closes what is open.
#pragma once

#include <string>

namespace pollwick {

struct DoorExit {
  int code;
  // One line for the sysop's standard error, written once the host terminal
  // is restored; empty for most endings.
  std::string sysop_note{};
};

namespace exit_code {
inline constexpr int kBoothEnd = 0;
inline constexpr int kTimeExpired = 1;
inline constexpr int kIdleTimeout = 2;
inline constexpr int kCarrierLost = 3;
inline constexpr int kSysopKick = 4;
}  // namespace exit_code

}  // namespace pollwick
