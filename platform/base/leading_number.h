// The number at the front of an escape sequence's parameters ("15;5" gives 15),
// as both the caller's ANSI commands and the sysop's terminal keys carry them.
#pragma once

#include <algorithm>
#include <string_view>

namespace pollwick {

// Parameters are 16-bit values; longer digit runs saturate instead of
// overflowing, which for any move still means "as far as the window allows".
inline constexpr int kMaxLeadingNumber = 32767;

// 0 when the text does not start with a digit.
constexpr int LeadingNumber(std::string_view text) {
  int value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') break;
    value = std::min(value * 10 + (ch - '0'), kMaxLeadingNumber);
  }
  return value;
}

}  // namespace pollwick
