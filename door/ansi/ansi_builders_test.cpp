/*
 * Pins down the exact bytes of the ANSI builders and the reading of colours back from the console
 * attribute. Tables of cases cover ordinary and out-of-range arguments, a loop goes through all 16
 * foreground colours, and every builder that takes the ANSI flag directly is called once more
 * without it, apart from AnsiSavedColor. The getters are tested on a Console whose attribute is
 * set by hand.
 */
#include "door/ansi/ansi_builders.h"

#include <gtest/gtest.h>

#include <string>

namespace pollwick {
namespace {

const std::string kEsc = "\x1b";

TEST(AnsiBuilders, BuildTheExactBytes) {
  struct Case {
    const char* name;
    std::string built;
    std::string expected;
  };
  // Expected values are written partly as hex bytes, so a case does not depend on how the text is
  // spelled. White on black is colour 15: the bold half gives "1;3", 15 % 8 is 7, and the
  // background adds "40m", which makes ESC[1;37;40m. Rows with odd arguments record that positions
  // and counts are passed through unclamped.
  const Case cases[] = {
      {"reset", AnsiReset(true), kEsc + "[0m"},
      {"blink", AnsiBlink(true), kEsc + "[5m"},
      {"locate 1,1", AnsiLocate(true, 1, 1), "\x1b\x5b\x31\x3b\x31\x48"},
      {"locate 21,30", AnsiLocate(true, 21, 30), "\x1b\x5b\x32\x31\x3b\x33\x30\x48"},
      {"locate negative and large, unchecked", AnsiLocate(true, -5, 32767), kEsc + "[-5;32767H"},
      {"up 2", AnsiCursorUp(true, 2), "\x1b\x5b\x32\x41"},
      {"up 0", AnsiCursorUp(true, 0), "\x1b\x5b\x30\x41"},
      {"down -2, not clamped", AnsiCursorDown(true, -2), "\x1b\x5b\x2d\x32\x42"},
      {"down 10", AnsiCursorDown(true, 10), kEsc + "[10B"},
      {"white on black", AnsiColor(true, 15, 0), "\x1b\x5b\x31\x3b\x33\x37\x3b\x34\x30\x6d"},
      {"cyan on black", AnsiColor(true, 3, 0), kEsc + "[0;36;40m"},
      {"yellow on blue", AnsiColor(true, 14, 1), kEsc + "[1;33;44m"},
      {"brown on light grey", AnsiColor(true, 6, 7), kEsc + "[0;33;47m"},
      {"red on cyan", AnsiColor(true, 4, 3), kEsc + "[0;31;46m"},
      {"foreground 16 has no part", AnsiColor(true, 16, 0), kEsc + "[40m"},
      {"foreground -1 has no part", AnsiColor(true, -1, 5), kEsc + "[45m"},
      {"background 8 lacks the final letter", AnsiColor(true, 7, 8), kEsc + "[0;37;"},
      {"both out of range", AnsiColor(true, 99, -1), kEsc + "["},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected) << c.name;
}

TEST(AnsiBuilders, ColourPartsFollowThePcToAnsiOrder) {
  const char* const ansi_order = "04261537";  // PC colour n is ANSI colour ansi_order[n]
  for (std::int16_t colour = 0; colour < 16; ++colour) {
    const std::string intensity = colour < 8 ? "0" : "1";
    // The background is taken modulo 8 because only 0-7 produce a part. Colour 9 is the bold half
    // of PC colour 1, which is ANSI colour 4, so the result is ESC[1;34;44m.
    const std::string expected =
        kEsc + "[" + intensity + ";3" + ansi_order[colour % 8] + ";4" + ansi_order[colour % 8] + "m";
    EXPECT_EQ(AnsiColor(true, colour, static_cast<std::int16_t>(colour % 8)), expected) << colour;
  }
}

TEST(AnsiBuilders, WithoutAnsiEveryBuilderIsEmpty) {
  EXPECT_EQ(AnsiReset(false), "");
  EXPECT_EQ(AnsiLocate(false, 1, 1), "");
  EXPECT_EQ(AnsiCursorUp(false, 2), "");
  EXPECT_EQ(AnsiCursorDown(false, -2), "");
  EXPECT_EQ(AnsiColor(false, 15, 0), "");
  // Without ANSI even out-of-range colours give nothing, not the bare introducer they would leave
  // with it.
  EXPECT_EQ(AnsiColor(false, 16, 8), "");
  EXPECT_EQ(AnsiBlink(false), "");
}

TEST(AnsiBuilders, GettersSplitTheConsoleAttribute) {
  struct Case {
    std::uint8_t attribute;
    std::int16_t foreground, background;
    bool blink;
  };
  // The top bit is blink, the next three the background and the low four the foreground: 0x9E is
  // 1, 001 and 1110, so blinking, 1 and 14.
  const Case cases[] = {
      {0x9E, 14, 1, true},   // blinking yellow on blue
      {0x0F, 15, 0, false},  // white on black
      {0x70, 0, 7, false},  {0xFF, 15, 7, true}, {0x80, 0, 0, true},
  };
  for (const auto& c : cases) {
    Console console;
    console.SetAttribute(c.attribute);
    // The cast makes a failure print the attribute as a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(CurrentForeground(console), c.foreground) << int{c.attribute};
    EXPECT_EQ(CurrentBackground(console), c.background) << int{c.attribute};
    EXPECT_EQ(CurrentBlink(console), c.blink) << int{c.attribute};
  }
}

}  // namespace
}  // namespace pollwick
