// The door's clock, as fast as the machine's unless a test build scales it.
#include "platform/os/clock_scale.h"

#include "platform/os/monotonic_clock.h"

namespace pollwick {

namespace {

int g_factor = 1;
std::int64_t g_start_ms = 0;
std::time_t g_start_time = 0;

}  // namespace

void SetClockScale(int factor) {
  g_factor = factor < 1 ? 1 : factor;
  g_start_ms = MonotonicMs();
  g_start_time = std::time(nullptr);
}

int ClockScale() { return g_factor; }

std::int64_t ScaledMonotonicMs() {
  const std::int64_t now = MonotonicMs();
  return g_factor == 1 ? now : g_start_ms + (now - g_start_ms) * g_factor;
}

std::time_t ScaledTime() {
  if (g_factor == 1) return std::time(nullptr);
  return g_start_time + static_cast<std::time_t>((MonotonicMs() - g_start_ms) * g_factor / 1000);
}

}  // namespace pollwick
