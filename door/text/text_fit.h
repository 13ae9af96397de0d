// Fitting text and numbers into fixed-width fields, as the status line, the
// ballot and the reports lay out their columns.
#pragma once

#include <string>

namespace pollwick {

// Trailing blanks removed, then padded with blanks or cut to exactly width.
std::string PadRight(std::string text, int width);
// A number in decimal with a leading blank when it is not negative, as the
// status line and the reports' legend write it.
std::string SignedNumberText(int value);

}  // namespace pollwick
