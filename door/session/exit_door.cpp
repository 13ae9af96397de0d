// Ending the run: the exit codes the BBS reads, the lost carrier, the
// signals and the three-line entries of "error.log".
#include "door/session/exit_door.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "door/session/door.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"

namespace pollwick {

namespace {
constexpr int kSignalExitBase = 128;
}  // namespace

void LogError(Door& door, const std::string& message) {
  Clock& clock = door.platform.SystemClock();
  const std::string crlf(CrLf);
  const std::string entry = clock.Date() + ", " + clock.TimeOfDay() + ' ' + std::string(30, '*') + crlf +
                            "User : " + door.caller.UserName + crlf + "Error: " + message + crlf;
  const std::string path = ResolvePath(kErrorLogName);
  // The entry is one write, so entries of several nodes never mix.
  std::FILE* log = std::fopen(path.c_str(), "ab");
  int error = errno;
  if (log != nullptr) {
    errno = 0;
    error = std::fwrite(entry.data(), 1, entry.size(), log) == entry.size() ? 0 : errno;
    // The data reach the file at the close: a full disk shows there.
    if (std::fclose(log) != 0 && error == 0) error = errno;
    if (error == 0) return;
  }
  if (error == 0) error = EIO;
  // The ending the entry was for stands; the sysop hears why it is not there.
  const std::string where = path.starts_with('/') ? path : CurrentDirectory() + "/" + path;
  door.platform.NoteForSysop("cannot append to " + where + ": " + std::strerror(error));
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
