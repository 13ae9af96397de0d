/*
 * Checks ShareTenths and BarLength against tables of worked results, mostly where rounding each
 * value alone would go wrong. Each test walks its table and names the failing case in the message.
 * The share test also adds up the tenths, so a wrong expected row is noticed too.
 */
#include "booth/reports/vote_shares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace pollwick {
namespace {

TEST(ShareTenthsTest, LargestRemaindersMakeTheSharesAddUpToAHundred) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> counts;
    std::vector<int> tenths;
  };
  // In the largest case the total is 65535, so both big counts are cut to 499 and the last to 0;
  // the two tenths left over go to the big remainders, giving 500, 500, 0.
  const Case cases[] = {
      // Rounded one by one, 28.6 + 28.6 + 42.9 would make 100.1.
      {"rounding alone overshoots", {2, 2, 3}, {286, 286, 428}},
      // Rounded one by one, 33.3 three times would make 99.9; the tie goes to the first.
      {"rounding alone falls short, tie", {1, 1, 1}, {334, 333, 333}},
      {"six equal shares", {1, 1, 1, 1, 1, 1}, {167, 167, 167, 167, 166, 166}},
      {"tie broken in choice order", {0, 1, 1, 1}, {0, 334, 333, 333}},
      {"exact shares", {1, 3}, {250, 750}},
      {"one choice has every vote", {0, 9, 0}, {0, 1000, 0}},
      {"no votes", {0, 0, 0}, {0, 0, 0}},
      {"a damaged negative count counts as none", {-5, 1, 1}, {0, 500, 500}},
      {"largest counts", {32767, 32767, 1}, {500, 500, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<int> tenths = ShareTenths(c.counts);
    EXPECT_EQ(tenths, c.tenths) << c.name;
    const int total = std::accumulate(tenths.begin(), tenths.end(), 0);
    const bool any_votes = std::any_of(c.counts.begin(), c.counts.end(), [](std::int16_t n) { return n != 0; });
    if (any_votes) {
      EXPECT_EQ(total, 1000) << c.name;
    }
  }
}

TEST(BarLengthTest, ScaledToTheLargestCountAndRoundedHalfToEven) {
  struct Case {
    int count, largest, width, cells;
  };
  // For 1 of 4 the bar is 30 / 4 = 7 rest 2, an exact half, and the odd 7 goes up; 1 of 12 gives 2
  // rest 6, and the even 2 stays.
  const Case cases[] = {
      {3, 3, 30, 30},  {1, 3, 30, 10}, {2, 3, 30, 20}, {1, 4, 30, 8},  // 7.5 goes to the even 8
      {1, 12, 30, 2},                                                  // 2.5 goes to the even 2
      {1, 100, 30, 0}, {0, 3, 30, 0},  {0, 0, 30, 0},  {5, 5, 0, 0},  {32767, 32767, 30, 30},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BarLength(c.count, c.largest, c.width), c.cells) << c.count << " of " << c.largest;
  }
}

}  // namespace
}  // namespace pollwick
