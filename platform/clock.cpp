// Reading the clock text.
#include "platform/clock.h"

namespace pollwick {

namespace {

// Text that is too short or holds a non-digit counts as 0.
int TwoDigits(std::string_view text, std::size_t at) {
  if (text.size() < at + 2) return 0;
  const char high = text[at];
  const char low = text[at + 1];
  if (high < '0' || high > '9' || low < '0' || low > '9') return 0;
  return (high - '0') * 10 + (low - '0');
}

}  // namespace

std::int32_t SecondsOfDayFromClockText(std::string_view hh_mm_ss) {
  int hours = TwoDigits(hh_mm_ss, 0);
  if (hours == 24) hours = 0;
  // Fields start at 0, 3 and 6, past the separators: "01:02:03" gives 3600 + 120 + 3 = 3723.
  return hours * 3600 + TwoDigits(hh_mm_ss, 3) * 60 + TwoDigits(hh_mm_ss, 6);
}

}  // namespace pollwick
