// The send to the caller and the console: one write to the line after one
// carrier test, the local copy first.
#include "door/session/send_text.h"

#include <string>

#include "door/session/door.h"
#include "door/session/exit_door.h"

namespace pollwick {

Taken SendText(Door& door, std::string_view text, std::string_view caller_only, Sending sending) {
  if (!door.line.IsOpen()) {
    LocalWrite(door.local, LineEnd::kNone, text);
    return Taken::kWhole;
  }
  EndOnSignal(door);
  if (!door.line.CarrierPresent()) CarrierLost(door);
  // The bytes go out in one write; the local copy has already seen each one.
  LocalWrite(door.local, LineEnd::kNone, text);
  std::string joined;
  std::string_view bytes = text;
  if (!caller_only.empty()) {
    joined.reserve(text.size() + caller_only.size());
    (joined += text) += caller_only;
    bytes = joined;
  }
  if (sending == Sending::kWhatFitsNow) return door.line.WriteIfRoom(bytes) ? Taken::kWhole : Taken::kPart;
  return door.line.Write(bytes) == CallerLine::Sent::kCutAtTheTimeLimit ? Taken::kPart : Taken::kWhole;
}

}  // namespace pollwick
