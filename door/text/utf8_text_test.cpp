/*
 * Checks how a file's bytes are classed as UTF-8 or CP437, and what each UTF-8 character turns
 * into.
 */
#include "door/text/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pollwick {
namespace {

TEST(Utf8Text, OnlyValidUtf8BeyondAsciiIsReadAsUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    TextForm form;
  };
  // One bad sequence makes the whole text CP437. C0 A9 would spell 0x29, below the 0x80 where
  // two-byte forms begin, and ED A0 80 would spell the surrogate 0xD800.
  const Case cases[] = {
      {"ASCII only", "Best BBS\r\nYes\r\n", TextForm::kCp437},
      {"accented letters", "Caf\xC3\xA9 cr\xC3\xA8me", TextForm::kUtf8},
      {"CP437 letters", "Caf\x82 cr\x8Ame", TextForm::kCp437},
      {"UTF-8 with one CP437 byte", "Caf\xC3\xA9 \x82", TextForm::kCp437},
      {"cut at the end", "Caf\xC3", TextForm::kCp437},
      {"overlong spelling", "\xC0\xA9", TextForm::kCp437},
      {"surrogate", "\xED\xA0\x80", TextForm::kCp437},
      {"four bytes", "\xF0\x9F\x98\x80", TextForm::kUtf8},
      {"empty", "", TextForm::kCp437},
  };
  for (const Case& c : cases) EXPECT_EQ(TextFormOf(c.bytes), c.form) << c.name;
}

// Some literals below are split because a \x escape takes in each hex digit that follows, and b
// and c are hex digits.
TEST(Utf8Text, CharactersBecomeTheirCp437BytesOrAQuestionMark) {
  EXPECT_EQ(Utf8ToCp437("Caf\xC3\xA9 cr\xC3\xA8me"), "Caf\x82 cr\x8Ame");
  EXPECT_EQ(Utf8ToCp437("\xE2\x95\x94\xE2\x96\x88"), "\xC9\xDB");      // box drawing
  EXPECT_EQ(Utf8ToCp437("1\xE2\x82\xAC 2\xF0\x9F\x98\x80"), "1? 2?");  // no CP437 form
  // The glyphs of CR, ESC and DEL would act as those controls.
  EXPECT_EQ(Utf8ToCp437("a\xE2\x99\xAA"
                        "b\xE2\x86\x90"
                        "c\xE2\x8C\x82"),
            "a?b?c?");
  // The same bytes stay or change by the form passed in; TextIn does not examine them.
  EXPECT_EQ(TextIn(TextForm::kCp437, "Caf\xC3\xA9"), "Caf\xC3\xA9");
  EXPECT_EQ(TextIn(TextForm::kUtf8, "Caf\xC3\xA9"), "Caf\x82");
}

}  // namespace
}  // namespace pollwick
