/*
 * Checks the conversion to seconds at the day's last second, at midnight and with an hour of 24.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace pollwick {
namespace {

TEST(SecondsOfDayTest, ReadsTheClockText) {
  EXPECT_EQ(SecondsOfDayFromClockText("23:59:59"), 86399);
  EXPECT_EQ(SecondsOfDayFromClockText("24:00:05"), 5);
  EXPECT_EQ(SecondsOfDayFromClockText("00:00:00"), 0);
}

}  // namespace
}  // namespace pollwick
