/*
 * Checks the reading of numbers and their rounding with tables of inputs and expected results.
 * Reading is tested for where a number stops and for values beyond a double; rounding runs each
 * value through both integer widths, so that one row shows a result that fits the wider type and
 * is clamped in the narrower.
 */
#include "door/text/numeric_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace pollwick {
namespace {

TEST(NumericValueTest, ReadsTheNumberAtTheStartOfTheText) {
  struct Case {
    std::string text;
    double value;
  };
  const Case cases[] = {
      {"19200", 19200},
      {"  19200 baud", 19200},
      {"2400,N,8,1", 2400},
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"+", 0},
      {".", 0},
      {"-.", 0},
      {"baud 19200", 0},
      {"COM2:", 0},
      {"2:", 2},
      {"-12.5x", -12.5},
      {"+7", 7},
      {".5", 0.5},
      {"5.", 5},
      {"007", 7},
      {"1e3", 1000},
      {"1E3", 1000},
      {"2.5D2", 250},
      {"2.5d-1", 0.25},
      {"1e", 1},
      {"1e+", 1},
      {"1E-x", 1},
      {"1.5.5", 1.5},
      {"--5", 0},
      {"3599 seconds", 3599},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NumericValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumericValueTest, HugeAndTinyValuesSaturateInsteadOfFailing) {
  const double most = std::numeric_limits<double>::max();
  EXPECT_EQ(NumericValue("1e400"), most);
  EXPECT_EQ(NumericValue("-1D400"), -most);
  // There is no exponent here: the 400 whole digits alone make the magnitude positive.
  EXPECT_EQ(NumericValue(std::string(400, '9')), most);
  // The exponent has 23 digits, more than a long long holds, so this passes through the saturating
  // loop.
  EXPECT_EQ(NumericValue("1e99999999999999999999999"), most);
  EXPECT_EQ(NumericValue("1e-400"), 0.0);
  // The 400 zeros behind the point give magnitude -400, hence 0 and not the largest double.
  EXPECT_EQ(NumericValue("0." + std::string(400, '0') + "1"), 0.0);
  // Twenty nines are still in range; the nearest double is 1e20.
  EXPECT_DOUBLE_EQ(NumericValue("99999999999999999999"), 1e20);
}

TEST(NumericValueTest, RoundsHalfToEvenAndClampsToTheRange) {
  struct Case {
    double value;
    std::int32_t int32;
    std::int16_t int16;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 32767.5 is a tie that goes to the even 32768 in 32 bits, while 16 bits stop at 32767. 32766.5
  // is a tie inside both ranges and goes down to 32766.
  const Case cases[] = {
      {2.5, 2, 2},
      {3.5, 4, 4},
      {0.5, 0, 0},
      {1.5, 2, 2},
      {-0.5, 0, 0},
      {-2.5, -2, -2},
      {-3.5, -4, -4},
      {2.4999, 2, 2},
      {2.5001, 3, 3},
      {-0.4, 0, 0},
      {59.5, 60, 60},
      {32766.5, 32766, 32766},
      {32767.5, 32768, 32767},
      {-32768.5, -32768, -32768},
      {99999, 99999, 32767},
      {-99999, -99999, -32768},
      {2147483646.5, 2147483646, 32767},
      {2147483647.5, 2147483647, 32767},
      {-2147483648.5, -2147483647 - 1, -32768},
      {1e300, 2147483647, 32767},
      {-1e300, -2147483647 - 1, -32768},
      {inf, 2147483647, 32767},
      {-inf, -2147483647 - 1, -32768},
      {nan, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToInt32(c.value), c.int32) << c.value;
    EXPECT_EQ(RoundToInt16(c.value), c.int16) << c.value;
  }
}

}  // namespace
}  // namespace pollwick
