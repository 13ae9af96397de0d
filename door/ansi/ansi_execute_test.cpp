/*
 * Runs single sequence bodies straight through AnsiExecute and compares the console's cursor, text
 * and attributes with expected values. The fixture supplies a console with a marked text window
 * and the saved place that one call hands to the next. Cursor moves and attributes are
 * table-driven, with the start set afresh for each case, while save, restore and erase run as
 * short scripts whose order matters. Several tests end by checking that the status rows outside
 * the window are intact.
 */
#include "door/ansi/ansi_execute.h"

#include <gtest/gtest.h>

#include <string>

#include "door/ansi/ansi_builders.h"

#include "tests/support/console_text.h"
#include "tests/support/status_line_layout.h"

namespace pollwick {
namespace {

using test_support::Position;
using test_support::RowText;

// Window at rows 1-23 under a drawn status line, every text row marked.
class AnsiExecuteTest : public test_support::StatusLineLayout {
 protected:
  // A fresh SavedCursor holds row 0, column 0, which the first restore below relies on. The marks
  // reach column 80, so blanks at the end of a row shorten what RowText returns.
  void SetUp() override {
    StatusLineLayout::SetUp();
    saved = SavedCursor();
    MarkRows([](int) { return std::string(80, 'x'); });
  }

  void Run(std::string_view body) { AnsiExecute(console, saved, body); }

  SavedCursor saved;
};

struct MoveCase {
  Position start;
  const char* body;
  Position expected;
};

// A target outside the window is refused, not clamped: "24;1H" leaves the cursor at 7,7. Numbers
// must be range-checked before they are narrowed, since 65537 - 65536 = 1 would turn "65537;1H"
// into a valid move to 1,1.
TEST_F(AnsiExecuteTest, CursorPositionGoesOnlyToPlacesInsideTheWindow) {
  const MoveCase cases[] = {
      {{7, 7}, "H", {7, 7}},  // row 0: nothing
      {{7, 7}, "f", {7, 7}},
      {{7, 7}, "5H", {5, 5}},  // one number serves row and column
      {{7, 7}, "12;5H", {12, 5}},
      {{7, 7}, "10;20f", {10, 20}},
      {{7, 7}, "23;80H", {23, 80}},
      {{7, 7}, "24;1H", {7, 7}},  // the status line's row
      {{7, 7}, "25;1f", {7, 7}},
      {{7, 7}, "5;0H", {7, 7}},
      {{7, 7}, "1;81H", {7, 7}},
      {{7, 7}, "3;H", {7, 7}},  // empty column is 0
      {{7, 7}, ";5H", {7, 7}},
      {{7, 7}, "?5;6H", {7, 7}},
      {{7, 7}, "4;6;9H", {4, 6}},
      {{7, 7}, "65537;1H", {7, 7}},  // would wrap to 1 in 16 bits
      {{7, 7}, "99999999999999999999H", {7, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    console.Locate(c.start.row, c.start.column);
    Run(c.body);
    EXPECT_EQ(Cursor(), c.expected);
  }
  ExpectStatusRowsIntact();
}

// Unlike absolute positions, relative moves clamp: "99B" from row 5 stops at row 23. A missing
// count means one step, and only the exact text "0" means none.
TEST_F(AnsiExecuteTest, RelativeMovesStepClampAndStopAtTheEdges) {
  const MoveCase cases[] = {
      {{1, 5}, "A", {1, 5}},  // already on the top row
      {{2, 5}, "3A", {1, 5}},
      {{10, 5}, "A", {9, 5}},
      {{10, 5}, "0A", {10, 5}},
      {{10, 5}, "0B", {10, 5}},
      {{5, 5}, "99B", {23, 5}},
      {{23, 5}, "B", {23, 5}},  // bottom row: no move, no scroll
      {{5, 9}, "B", {6, 9}},
      {{5, 10}, "0C", {5, 10}},
      {{5, 10}, "C", {5, 11}},
      {{5, 10}, "00C", {5, 11}},  // not exactly "0"
      {{5, 10}, "?5C", {5, 11}},  // leading number 0: one step
      {{5, 10}, "5;9C", {5, 15}},
      {{5, 80}, "C", {5, 80}},
      {{5, 70}, "20C", {5, 80}},
      {{5, 3}, "5D", {5, 1}},
      {{5, 1}, "D", {5, 1}},
      {{5, 10}, "D", {5, 9}},
      {{5, 10}, "0D", {5, 10}},
      {{5, 10}, "40000A", {1, 10}},  // beyond 16 bits: still clamped
      {{5, 10}, "99999999999999999999B", {23, 10}},
      {{5, 10}, "99999999999999999999C", {5, 80}},
      {{5, 10}, "99999999999999999999D", {5, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    console.Locate(c.start.row, c.start.column);
    Run(c.body);
    EXPECT_EQ(Cursor(), c.expected);
  }
  EXPECT_EQ(RowText(console, 1), std::string(80, 'x'));  // nothing scrolled
  ExpectStatusRowsIntact();
}

// The clear homes the cursor but must leave the saved place alone, so the last restore goes back
// to 4,10 and not to 1,1.
TEST_F(AnsiExecuteTest, RestoreReturnsToTheSavedPlaceEvenAfterAClear) {
  console.Locate(6, 6);
  Run("u");  // nothing saved yet: row 0, column 0
  EXPECT_EQ(Cursor(), (Position{6, 6}));

  console.Locate(4, 10);
  Run("7;7s");  // parameters are ignored
  console.Locate(20, 30);
  Run("2J");
  Run("u");
  EXPECT_EQ(Cursor(), (Position{4, 10}));
}

// The window is opened to 25 rows just long enough to save row 24. Once it is back to 23 rows that
// place lies outside, and the restore must leave the cursor at 3,3 instead of clamping it to row
// 23.
TEST_F(AnsiExecuteTest, RestoreOfAPlaceOutsideTheCurrentWindowDoesNothing) {
  console.SetWindow(1, 1, 25, 80);
  console.Locate(24, 10);
  Run("s");
  console.SetWindow(1, 1, 23, 80);
  console.Locate(3, 3);
  Run("u");
  EXPECT_EQ(Cursor(), (Position{3, 3}));
  ExpectStatusRowsIntact();
}

TEST_F(AnsiExecuteTest, OnlyTwoJClearsTheWindow) {
  for (const char* body : {"J", "0J", "1J", "22J", "2;J"}) {
    SCOPED_TRACE(body);
    console.Locate(9, 9);
    Run(body);
    EXPECT_EQ(Cursor(), (Position{9, 9}));
    EXPECT_EQ(RowText(console, 9), std::string(80, 'x'));
  }
  // White on blue is 1 * 16 + 15 = 0x1F; cleared cells take the current colours.
  console.SetColors(15, 1);
  Run("2J");
  EXPECT_EQ(Cursor(), (Position{1, 1}));
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(RowText(console, row), "") << row;
    EXPECT_EQ(console.At(row, 1).attribute, 0x1F) << row;
  }
  ExpectStatusRowsIntact();
}

TEST_F(AnsiExecuteTest, OnlyAPlainKErasesToTheEndOfTheLine) {
  for (const char* body : {"0K", "1K", "2K"}) {
    SCOPED_TRACE(body);
    console.Locate(9, 75);
    Run(body);
    EXPECT_EQ(RowText(console, 9), std::string(80, 'x'));
  }
  // Erasing from column 75 blanks six cells, 75 to 80, and leaves 74 marks. The blanks take the
  // current colours, 4 * 16 + 7 = 0x47, and the cursor stays put.
  console.SetColors(7, 4);
  console.Locate(9, 75);
  Run("K");
  EXPECT_EQ(Cursor(), (Position{9, 75}));
  EXPECT_EQ(RowText(console, 9), std::string(74, 'x'));
  EXPECT_EQ(console.At(9, 80), (Cell{' ', 0x47}));
  EXPECT_EQ(RowText(console, 10), std::string(80, 'x'));
}

TEST_F(AnsiExecuteTest, EraseOnTheBottomRowNeverScrolls) {
  console.Locate(23, 1);
  Run("K");
  EXPECT_EQ(Cursor(), (Position{23, 1}));
  EXPECT_EQ(RowText(console, 23), "");
  EXPECT_EQ(RowText(console, 22), std::string(80, 'x'));

  // With a scroll pending after the bottom-right cell, K drops it too.
  console.Locate(23, 80);
  // Z leaves the cursor on column 80 with the scroll still owed. If K kept it, writing Y would
  // first push the erased bottom row up into row 22.
  console.Write("Z");
  Run("K");
  console.Write("Y");
  EXPECT_EQ(RowText(console, 22), std::string(80, 'x'));
  EXPECT_EQ(console.At(23, 80).glyph, 'Y');
  ExpectStatusRowsIntact();
}

TEST_F(AnsiExecuteTest, AttributesApplyLeftToRight) {
  struct Case {
    std::uint8_t start;
    const char* body;
    std::uint8_t expected;
  };
  // Parameters act one by one on the attribute byte: bits 0-3 foreground, 4-6 background, 7 blink.
  // "0;1;5;34;47m" goes 0x07, 0x0F, 0x8F, then 0x09 as the foreground drops the blink but keeps
  // bold, then 0x79.
  const Case cases[] = {
      {0x9E, "m", 0x07},
      {0x9E, ";m", 0x07},  // empty parameters count as 0
      {0x9E, "0m", 0x07},
      {0x9E, "1;33;44m", 0x1E},  // yellow on blue, no blink
      {0x70, "1;33;44m", 0x1E},
      {0x07, "5;31m", 0x04},  // the colour after the blink switches it off
      {0x07, "31;5m", 0x84},
      {0x0F, "1m", 0x0F},  // already bold: unchanged
      {0x8F, "1m", 0x8F},
      {0x87, "1m", 0x0F},   // bold sets foreground and blink together
      {0x1E, "=7m", 0x07},  // leading number 0: reset
      {0x1E, "7m", 0x1E},
      {0x1E, "22m", 0x1E},
      {0x1E, "4m", 0x1E},
      {0x1E, "99999999999999999999m", 0x1E},
      {0x0C, "37m", 0x0F},  // 30-37 keep the bold half
      {0x07, "30m", 0x00},
      {0x07, "1;30m", 0x08},
      {0x8F, "41m", 0xCF},  // backgrounds keep foreground and blink
      {0x07, "0;1;5;34;47m", 0x79},
      {0x0F, "31;0;36m", 0x03},
      {0x07, "1;;32m", 0x02},  // the empty middle parameter resets the bold
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    console.SetAttribute(c.start);
    Run(c.body);
    EXPECT_EQ(int{console.Attribute()}, int{c.expected});
  }
}

// The local copy of AnsiColor's sequence leaves exactly that colour pair.
TEST_F(AnsiExecuteTest, AnsiColorSequencesLeaveExactlyTheirColours) {
  for (const int start : {0x00, 0x07, 0x0F, 0x9E, 0xFF}) {
    for (std::int16_t foreground = 0; foreground < 16; ++foreground) {
      // Backgrounds stop at 7 because the next bit is blink. Whatever the start, it must end up
      // clear: 14 on 1 gives 0x1E.
      for (std::int16_t background = 0; background < 8; ++background) {
        console.SetAttribute(static_cast<std::uint8_t>(start));
        const std::string sequence = AnsiColor(true, foreground, background);
        // Drops ESC and "[", because AnsiExecute takes only the body.
        Run(std::string_view(sequence).substr(2));
        EXPECT_EQ(int{console.Attribute()}, foreground | background << 4)
            << start << " " << foreground << " on " << background;
      }
    }
  }
}

TEST_F(AnsiExecuteTest, UnknownCommandsChangeNothing) {
  console.SetAttribute(0x1E);
  console.Locate(8, 8);
  // Commands are case-sensitive, so "5j" is not an erase. "s7" ends in a digit, a body the parser
  // never produces, since it runs a sequence at its first letter.
  for (const char* body : {"?7h", "?25l", "5j", "2Z", "s7"}) {
    SCOPED_TRACE(body);
    Run(body);
    EXPECT_EQ(Cursor(), (Position{8, 8}));
    EXPECT_EQ(console.Attribute(), 0x1E);
    EXPECT_EQ(RowText(console, 8), std::string(80, 'x'));
  }
}

}  // namespace
}  // namespace pollwick
