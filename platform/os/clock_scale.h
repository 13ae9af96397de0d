// A seam for tests of the time limits: a test build of the door makes the
// door's clock run `factor` times as fast as the machine's, so a limit of a
// minute passes in seconds. It scales the time of day, the steady clock of
// the session's waits and the pauses; the keys' own timing (the wait for the
// rest of an ANSI sequence, the tail of a line end) stays on the machine's
// clock. The door itself sets nothing, and a factor of 1 is the machine's
// clock itself.
#pragma once

#include <cstdint>
#include <ctime>

namespace pollwick {

// From now on the door's clock runs factor times as fast (1 or more).
void SetClockScale(int factor);
int ClockScale();
// The door's steady clock in milliseconds: MonotonicMs, faster by the factor
// since the scale was set.
std::int64_t ScaledMonotonicMs();
// The door's time of day as seconds since the epoch, likewise.
std::time_t ScaledTime();

}  // namespace pollwick
