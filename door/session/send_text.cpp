// The send to the caller and the console: one write to the line after one
// carrier test, the local copy first.
#include "door/session/send_text.h"

#include <string>

#include "door/session/door.h"
#include "door/session/exit_door.h"

namespace pollwick {

SendOutcome SendText(Door& door, std::string_view text, std::string_view caller_only, Sending sending) {
  if (!door.line.IsOpen()) {
    LocalWrite(door.local, LineEnd::kNone, text);
    return SendOutcome::kSent;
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
  if (sending == Sending::kWhatFitsNow) {
    door.line.WriteIfRoom(bytes);
    return SendOutcome::kSent;
  }
  if (door.line.Write(bytes) == CallerLine::Sent::kCutAtTheTimeLimit) return SendOutcome::kCutAtTheTimeLimit;
  return SendOutcome::kSent;
}

}  // namespace pollwick
