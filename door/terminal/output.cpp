// Output to the caller and the console. The console sees every byte before the
// caller does; the carrier is tested once per call, before the first byte.
#include "door/terminal/output.h"

#include <string>

#include "door/door.h"
#include "door/terminal/exit_door.h"

namespace pollwick {

bool IsRemote(const Door& door) {
  return door.caller.CommPort != 0 && door.caller.CommOpen && door.comm != nullptr;
}

void PrintText(Door& door, bool newline, std::string_view text) {
  std::string whole(text);
  if (newline) whole += CrLf;
  if (!IsRemote(door)) {
    LocalWrite(door.local, false, whole);
    return;
  }
  EndOnSignal(door);
  if (!CarrierPresent(door, door.caller.CommPort)) CarrierLost(door);
  // The bytes go out in one write; the local copy has already seen each one.
  LocalWrite(door.local, false, whole);
  if (!whole.empty()) door.comm->Write(whole);
}

bool CarrierPresent(Door& door, std::int16_t port) {
  if (port == 0 || door.comm == nullptr) return false;
  return door.comm->CarrierPresent();
}

}  // namespace pollwick
