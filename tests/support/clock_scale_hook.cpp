// Linked into a test build of the door only: with POLLWICK_CLOCK_SCALE=n in
// the environment the door's clock runs n times as fast as the machine's (the
// time of day, the steady clock and the pauses; the keys' timing stays real),
// so a test of a limit of a minute waits seconds.
#include <cstdlib>

#include "platform/os/clock_scale.h"

namespace {

const bool g_installed = [] {
  if (const char* value = std::getenv("POLLWICK_CLOCK_SCALE")) {
    const long factor = std::strtol(value, nullptr, 10);
    if (factor > 1) pollwick::SetClockScale(static_cast<int>(factor));
  }
  return true;
}();

}  // namespace
