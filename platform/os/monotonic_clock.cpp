// CLOCK_MONOTONIC, which neither the sysop setting the time nor NTP moves.
#include "platform/os/monotonic_clock.h"

#include <time.h>

namespace pollwick {

std::int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace pollwick
