// Code page 437 both ways: every glyph beyond ASCII reads back as its byte, and
// what has no glyph, or is no whole character, has no byte.
#include "platform/base/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace pollwick {
namespace {

TEST(Cp437, EveryGlyphBeyondAsciiReadsBackAsItsByte) {
  for (int value = 1; value < 255; ++value) {
    if (value >= 0x20 && value <= 0x7E) continue;
    const auto byte = static_cast<std::uint8_t>(value);
    EXPECT_EQ(Cp437FromUtf8(Cp437ToUtf8(byte)), std::optional<std::uint8_t>(byte)) << "byte " << value;
  }
  EXPECT_EQ(Cp437FromUtf8("\u00A0"), std::optional<std::uint8_t>(255)) << "the no-break space";
}

TEST(Cp437, NoByteForWhatIsNoWholeCharacterWithAGlyph) {
  struct Case {
    const char* label;
    std::string utf8;
  };
  const Case cases[] = {
      {"nothing", ""},
      {"ASCII", "A"},
      {"the blank of bytes 0 and 255", " "},
      {"no glyph (the euro sign)", "\u20AC"},
      {"outside the BMP", "\U0001F600"},
      {"lead byte alone", "\xC3"},
      {"a character and more", "\xC3\xA9x"},
      {"lead byte then ASCII", "\xC3\x29"},
      {"stray continuation", "\xA9"},
      {"overlong e acute", "\xE0\x83\xA9"},
      {"never a lead byte", "\xC1\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437FromUtf8(c.utf8), std::nullopt) << c.label;
  EXPECT_EQ(Cp437FromUtf8("\xC3\xA9"), std::optional<std::uint8_t>(0x82)) << "e acute, for contrast";
}

}  // namespace
}  // namespace pollwick
