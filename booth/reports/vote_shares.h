// The share arithmetic every view of the results uses: the results screen,
// the reports and the web pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pollwick {

// Each count's share of the total in tenths of a percent. The shares of a
// poll with votes add up to exactly 1000: every share is first cut to whole
// tenths, and the tenths left over go one each to the largest remainders (the
// earlier choice first on a tie). A poll with no votes gives 0 everywhere.
std::vector<int> ShareTenths(const std::vector<std::int16_t>& counts);

// A share in tenths written with one decimal: 333 is "33.3".
std::string ShareDecimal(int tenths);

// Cells of a bar for count when the largest count fills `width` cells,
// rounded to the nearest cell, an exact half to the even number.
int BarLength(int count, int largest, int width);

}  // namespace pollwick
