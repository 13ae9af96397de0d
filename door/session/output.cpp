// Output to the caller and the console. The console sees every byte before the
// caller does; the carrier is tested once per call, before the first byte.
#include "door/session/output.h"

#include <string>

#include "door/session/door.h"
#include "door/session/exit_door.h"
#include "door/session/session_time.h"

namespace pollwick {

namespace {

enum class Sending { kEveryByte, kWhatFitsNow };

Taken Send(Door& door, std::string_view text, std::string_view caller_only, Sending sending) {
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
  if (door.line.Write(bytes) == CallerLine::Sent::kCutAtTheTimeLimit) {
    CheckTimeLimit(door);
    TimeExpired(door);  // the line stopped because the time is up
  }
  return Taken::kWhole;
}

}  // namespace

void PrintText(Door& door, LineEnd end, std::string_view text) {
  if (end == LineEnd::kNone) {
    Send(door, text, {}, Sending::kEveryByte);
    return;
  }
  std::string whole;
  whole.reserve(text.size() + CrLf.size());
  (whole += text) += CrLf;
  Send(door, whole, {}, Sending::kEveryByte);
}

void PrintTextWithCallerBytes(Door& door, std::string_view text, std::string_view caller_only) {
  Send(door, text, caller_only, Sending::kEveryByte);
}

Taken PrintTextWithoutWaiting(Door& door, std::string_view text) { return Send(door, text, {}, Sending::kWhatFitsNow); }

}  // namespace pollwick
