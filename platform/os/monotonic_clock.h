// The one clock of the door that only moves forward: the keys' timing, the
// session's short waits and the watchers' stall limits all read it.
#pragma once

#include <cstdint>

namespace pollwick {

// Milliseconds since an arbitrary start (the machine's boot, on Linux).
std::int64_t MonotonicMs();

}  // namespace pollwick
