// Output to the caller and the console. The console sees every byte before the
// caller does; the carrier is tested once per call, before the first byte.
#include "door/session/output.h"

#include <string>

#include "door/session/door.h"
#include "door/session/exit_door.h"
#include "door/session/session_time.h"

namespace pollwick {

namespace {

// False when there is no caller: the console alone shows the text.
bool CallerStillThere(Door& door) {
  if (!door.line.IsOpen()) return false;
  EndOnSignal(door);
  if (!door.line.CarrierPresent()) CarrierLost(door);
  return true;
}

}  // namespace

void PrintText(Door& door, LineEnd end, std::string_view text) {
  std::string whole(text);
  if (end == LineEnd::kCrLf) whole += CrLf;
  if (!CallerStillThere(door)) {
    LocalWrite(door.local, LineEnd::kNone, whole);
    return;
  }
  // The bytes go out in one write; the local copy has already seen each one.
  LocalWrite(door.local, LineEnd::kNone, whole);
  if (door.line.Write(whole) == CallerLine::Sent::kCutAtTheTimeLimit) {
    CheckTimeLimit(door);
    TimeExpired(door);  // the line stopped because the time is up
  }
}

void PrintTextWithoutWaiting(Door& door, std::string_view text) {
  const bool remote = CallerStillThere(door);
  LocalWrite(door.local, LineEnd::kNone, text);
  if (remote) door.line.WriteWithoutWaiting(text);
}

}  // namespace pollwick
