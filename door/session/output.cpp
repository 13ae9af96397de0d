// Output to the caller and the console, with the time limit kept while the
// line takes the bytes.
#include "door/session/output.h"

#include <string>

#include "door/session/session_time.h"

namespace pollwick {

namespace {

void SendEveryByte(Door& door, std::string_view text, std::string_view caller_only) {
  if (SendText(door, text, caller_only, Sending::kEveryByte) == Taken::kPart) {
    CheckTimeLimit(door);
    TimeExpired(door);  // the line stopped because the time is up
  }
}

}  // namespace

void PrintText(Door& door, LineEnd end, std::string_view text) {
  if (end == LineEnd::kNone) return SendEveryByte(door, text, {});
  std::string whole;
  whole.reserve(text.size() + CrLf.size());
  (whole += text) += CrLf;
  SendEveryByte(door, whole, {});
}

void PrintTextWithCallerBytes(Door& door, std::string_view text, std::string_view caller_only) {
  SendEveryByte(door, text, caller_only);
}

Taken PrintTextWithoutWaiting(Door& door, std::string_view text) {
  return SendText(door, text, {}, Sending::kWhatFitsNow);
}

}  // namespace pollwick
