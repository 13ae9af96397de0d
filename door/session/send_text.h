// The one send to the caller and the console under every PrintText: the
// console sees each byte before the caller, the carrier is tested once per
// call, before the first byte. It knows nothing of the time limits, so the
// time accounting can tell the caller its end through it.
#pragma once

#include <string_view>

namespace pollwick {

struct Door;

enum class Sending { kEveryByte, kWhatFitsNow };
// Whether the line took every byte of a text at once (a local run: always).
enum class Taken { kWhole, kPart };

// Sends `text` and, in the same write, `caller_only` (bytes for the caller's
// terminal alone). kWhatFitsNow gives the line what it takes at once;
// kEveryByte waits for the line and is kPart only when it stopped at the
// time limit.
Taken SendText(Door& door, std::string_view text, std::string_view caller_only, Sending sending);

}  // namespace pollwick
