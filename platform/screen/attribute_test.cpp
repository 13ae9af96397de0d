/*
 * Checks the attribute byte and the two colour orders by converting values there and back, and
 * LeadingNumber by a table of texts with the numbers expected from them.
 */
#include "platform/screen/attribute.h"

#include <gtest/gtest.h>

#include "platform/base/leading_number.h"

namespace pollwick {
namespace {

TEST(Attribute, EveryByteSplitsAndJoinsBackUnchanged) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto attribute = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(MakeAttribute(AttributeForeground(attribute), AttributeBackground(attribute), AttributeBlinks(attribute)),
              attribute)
        << byte;
  }
  // The round trip would also pass if joining and splitting shared the same wrong bit layout, so
  // two bytes are pinned by value: 14 plus 1 shifted left by 4 is 0x1E, and blink adds 0x80 to 7.
  EXPECT_EQ(MakeAttribute(14, 1, false), 0x1E);  // yellow on blue
  EXPECT_EQ(MakeAttribute(7, 0, true), 0x87);
}

TEST(Attribute, PcAndAnsiColourOrdersMapBothWays) {
  const struct {
    int pc;
    int ansi;
  } cases[] = {{0, 0}, {1, 4}, {2, 2}, {3, 6}, {4, 1}, {5, 5}, {6, 3}, {7, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiColorOfPc(c.pc), c.ansi) << c.pc;
    EXPECT_EQ(PcColorOfAnsi(c.ansi), c.pc) << c.ansi;
  }
}

TEST(LeadingNumber, DigitsUpToTheFirstOtherCharacterSaturatingAt16Bits) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"", 0}, {"15;5", 15}, {"007", 7}, {";3", 0}, {"x9", 0}, {"32767", 32767}, {"99999999999", 32767}};
  for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace pollwick
