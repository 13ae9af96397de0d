// Ending the run: the exit codes the BBS reads, the lost carrier, the
// signals and the three-line entries of "error.log".
#include "door/session/exit_door.h"

#include <csignal>
#include <fstream>

#include "door/session/door.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"

namespace pollwick {

namespace {
constexpr int kSignalExitBase = 128;
}  // namespace

void LogError(Door& door, const std::string& message) {
  Clock& clock = door.platform.SystemClock();
  const std::string date = clock.Date();
  const std::string time = clock.TimeOfDay();
  const std::string path = ResolvePath(kErrorLogName);
  std::ofstream log(path, std::ios::binary | std::ios::app);
  log << date << ", " << time << ' ' << std::string(30, '*') << CrLf;
  log << "User : " << door.caller.UserName << CrLf;
  log << "Error: " << message << CrLf;
  log.close();
  if (!log) throw DoorFailure("cannot append to " + path);
}

void ExitDoor(Door& door, int code) {
  door.CloseAll();
  throw DoorExit{code};
}

void CarrierLost(Door& door) {
  door.line.NoteCarrierLost();
  LogError(door, "no carrier");
  ExitDoor(door, exit_code::kCarrierLost);
}

void EndOnSignal(Door& door) {
  const int signal = door.platform.PendingSignal();
  if (signal == 0) return;
  if (signal == SIGHUP && door.line.IsOpen()) CarrierLost(door);
  ExitDoor(door, kSignalExitBase + signal);
}

}  // namespace pollwick
