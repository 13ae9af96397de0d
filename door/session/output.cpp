// Output to the caller and the console. The console sees every byte before the
// caller does; the carrier is tested once per call, before the first byte.
#include "door/session/output.h"

#include <string>

#include "door/session/door.h"
#include "door/session/exit_door.h"

namespace pollwick {

void PrintText(Door& door, LineEnd end, std::string_view text) {
  std::string whole(text);
  if (end == LineEnd::kCrLf) whole += CrLf;
  if (!door.line.IsOpen()) {
    LocalWrite(door.local, LineEnd::kNone, whole);
    return;
  }
  EndOnSignal(door);
  if (!door.line.CarrierPresent()) CarrierLost(door);
  // The bytes go out in one write; the local copy has already seen each one.
  LocalWrite(door.local, LineEnd::kNone, whole);
  door.line.Write(whole);
}

}  // namespace pollwick
