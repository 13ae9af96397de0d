/*
 * Checks both directions of Utf8Form with tables of input and expected bytes, then sends single
 * bytes out and back. A form remembers an open sequence or a half-read character between calls, so
 * each case starts with a new one, and the tests that cut the input pass both pieces through the
 * same form.
 */
#include "door/session/utf8_form.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace pollwick {
namespace {

// Some literals are split in two because a hex escape takes in all hex digits that follow: "\x80"
// joined to "b" would be read as one number.
struct FormCase {
  const char* name;
  std::string in;
  std::string out;
};

TEST(Utf8Form, DoorBytesGoAsGlyphsExceptSequencesAndControls) {
  const std::vector<FormCase> cases{
      {"ASCII text", "Vote now!", "Vote now!"},
      {"box drawing and blocks", "\xC9\xCD\xBB\xDB\xB0", "╔═╗█░"},
      {"accented letters", "\x82\x87", "éç"},
      {"controls a terminal acts on", "\x07\x08\x09\x0A\x0C\x0D", "\x07\x08\x09\x0A\x0C\x0D"},
      {"other controls are pictures", "\x01\x0E\x1B[0m\x7F", "☺♫\x1b[0m⌂"},
      {"colour sequence untouched", "\x1b[1;33;40m\xDB", "\x1b[1;33;40m█"},
      {"cursor position then text", "\x1b[21;30H\xB3", "\x1b[21;30H│"},
      {"two-byte escape",
       "\x1b"
       "7\xC4",
       "\x1b"
       "7─"},
      {"broken sequence ends at a glyph", "\x1b[1\xC4", "\x1b[1─"},
      {"a glyph right after Escape", "\x1b\xC4\x1b\xA0", "\x1b─\x1bá"},
      {"no-break space", "\xFF", " "},
  };
  for (const FormCase& c : cases) {
    Utf8Form form;
    EXPECT_EQ(form.ToCaller(c.in), c.out) << c.name;
  }
}

TEST(Utf8Form, SequenceCutBetweenTwoWritesStaysASequence) {
  const std::string text = "\x1b[1;37;40m\xC4\x1b[2J\xB3";
  Utf8Form whole;
  const std::string expected = whole.ToCaller(text);
  // Both pieces hold at least one byte; the 16 bytes of text give cuts 1 to 15, inside both
  // sequences and beside both glyphs.
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    Utf8Form form;
    std::string sent = form.ToCaller(text.substr(0, cut));
    sent += form.ToCaller(text.substr(cut));
    EXPECT_EQ(sent, expected) << "cut at " << cut;
  }
}

TEST(Utf8Form, CallersCharactersAreReadAsCp437Bytes) {
  // The overlong case spells U+00C7, a letter code page 437 does have, so the empty result comes
  // from the spelling and not from a missing glyph.
  const std::vector<FormCase> cases{
      {"ASCII keys and Enter", "12\r\n", "12\r\n"},
      {"arrow key sequence", "\x1b[A", "\x1b[A"},
      {"letters with a CP437 glyph", "é ü Ñ", "\x82 \x81 \xA5"},
      {"box drawing", "╔█", "\xC9\xDB"},
      {"no-break space", "\u00A0", "\xFF"},
      {"no glyph: dropped", "a€b😀c", "abc"},
      {"glyphs of control bytes: dropped", "1♪2←3◘4⌂5☺6", "123456"},
      {"stray continuation byte",
       "a\x80"
       "b",
       "ab"},
      {"lead byte without its rest",
       "a\xC3"
       "b",
       "ab"},
      {"overlong spelling",
       "\xE0\x83\x87"
       "x",
       "x"},
      {"bytes that never start a character",
       "\xC0\x81\xFF"
       "z",
       "z"},
  };
  for (const FormCase& c : cases) {
    Utf8Form form;
    EXPECT_EQ(form.FromCaller(c.in), c.out) << c.name;
    // Cut after the C3 of é, the first call gives nothing and keeps that byte; the A9 opening the
    // second call completes it to 82.
    for (std::size_t cut = 1; cut < c.in.size(); ++cut) {
      Utf8Form split;
      std::string read = split.FromCaller(c.in.substr(0, cut));
      read += split.FromCaller(c.in.substr(cut));
      EXPECT_EQ(read, c.out) << c.name << ", cut at " << cut;
    }
  }
}

// The glyphs of the control bytes come back as nothing: typed, they must
// not act as Enter, Escape or Backspace.
TEST(Utf8Form, EveryGlyphComesBackAsItsByteButTheControlsGlyphs) {
  // 0 and 255 are left out: both are sent as a blank and cannot come back as themselves.
  for (int value = 1; value < 255; ++value) {
    const std::string byte(1, static_cast<char>(value));
    // These seven go out as they are, not as glyphs, so they would return unchanged and break the
    // rule that control bytes come back as nothing.
    if (value == 7 || value == 8 || value == 9 || value == 10 || value == 12 || value == 13 || value == 27) continue;
    Utf8Form out;
    Utf8Form in;
    const bool control = value < 0x20 || value == 0x7F;
    EXPECT_EQ(in.FromCaller(out.ToCaller(byte)), control ? "" : byte) << "byte " << value;
  }
}

}  // namespace
}  // namespace pollwick
