// Numbers as the door reads them from its text files: leading blanks skipped,
// reading stops at the first character that cannot continue a number, no digits
// give 0. Rounding is to the nearest, an exact half to the even number.
#pragma once

#include <cstdint>
#include <string_view>

namespace pollwick {

double NumericValue(std::string_view text);
// Rounded half to even and held inside the 32-bit range.
std::int32_t RoundToInt32(double value);
// Rounded half to even and held inside the 16-bit range.
std::int16_t RoundToInt16(double value);

}  // namespace pollwick
