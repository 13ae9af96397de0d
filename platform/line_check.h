// What the door would find on opening the caller's line and the watch view,
// looked at without opening either: a device by stat only, a tcp: address
// parsed and resolved but never connected. Problems are the same DoorFailures
// the opens give, so pollwick --check says what a run would.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/findings.h"

namespace pollwick {

// A POLLWICK_COMn says stdio: the BBS hands the caller over on standard
// input and output.
bool AnyCallerOnStandardIo();
// Any POLLWICK_COMn is set: a caller may be waiting on a line.
bool AnyCallerLineNamed();

// Port 1-4 at the speed: what the line is ("COM1 is serial device /dev/ttyS0
// (character device 4,64; not opened)"), or the DoorFailure of its open.
std::string CheckCommLine(int port, std::int32_t speed);
// POLLWICK_WATCH, when it is set, as the door without a local screen takes
// it: ok, a note that the door runs without the watch view (a directory
// others could put a socket in), or the fault of a missing directory.
void CheckWatchLine(Findings& findings);

}  // namespace pollwick
