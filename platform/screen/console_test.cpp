/*
 * Drives a Console through its public calls and compares the resulting cells, cursor and bell
 * count with worked-out values. Tests on WindowedConsole start from labelled rows in a 23-row
 * window, so a label in the wrong row betrays a scroll, and several also check that the status
 * rows are untouched. Their case tables call SetUp again for each case, because the cases of one
 * test share a console. The last two tests repeat their check over kWindowShapes, first against a
 * snapshot taken before a scroll, then by writing one text in different pieces.
 */
#include "platform/screen/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/console_state.h"
#include "tests/support/console_text.h"
#include "tests/support/status_line_layout.h"

namespace pollwick {
namespace {

using test_support::ConsoleState;
using test_support::CursorOf;
using test_support::Position;
using test_support::RowText;

// The door's usual layout: status line drawn on rows 24-25, window 1-23.
class WindowedConsole : public test_support::StatusLineLayout {
 protected:
  // The labels go in after the base class has set up its layout. After one scroll of the window
  // row 1 reads "row 2" and row 22 reads "row 23", which is what the tests look for.
  void SetUp() override {
    StatusLineLayout::SetUp();
    MarkRows([](int row) { return "row " + std::to_string(row); });
  }
};

TEST(Console, StartsBlankLightGreyOnBlackWithTheWholeScreenAsWindow) {
  const Console console;
  EXPECT_EQ(console.Window(), (TextWindow{1, 1, 25, 80}));
  EXPECT_EQ(CursorOf(console), (Position{1, 1}));
  EXPECT_EQ(console.Attribute(), 0x07);
  EXPECT_EQ(console.At(25, 80), (Cell{' ', 0x07}));
}

TEST(Console, GlyphsTakeTheCurrentAttributeAndWrapToTheNextRow) {
  Console console;
  console.SetColors(14, 1, Blink::kOn);
  // Foreground 14 is 0x0E, background 1 adds 0x10 and blink adds 0x80.
  EXPECT_EQ(console.Attribute(), 0x9E);
  console.Locate(5, 79);
  console.Write("abc");
  EXPECT_EQ(console.At(5, 79), (Cell{'a', 0x9E}));
  EXPECT_EQ(console.At(5, 80), (Cell{'b', 0x9E}));
  EXPECT_EQ(console.At(6, 1), (Cell{'c', 0x9E}));
  EXPECT_EQ(CursorOf(console), (Position{6, 2}));
}

// These four bytes are outside IsControlByte, so Write stores them in cells and the cursor ends on
// column 5. The moves for CR, LF and BS are separate methods that the caller has to invoke.
TEST(Console, CarriageReturnLineFeedAndEscapeAreGlyphsWhenWrittenDirectly) {
  Console console;
  console.Write(std::string("\b\n\r\x1b", 4));
  EXPECT_EQ(RowText(console, 1), std::string("\b\n\r\x1b", 4));
  EXPECT_EQ(CursorOf(console), (Position{1, 5}));
}

// Cursor right and left wrap between rows like text, but in the window's corners neither branch of
// WriteByte applies and the cursor stays put. Unlike a glyph, a cursor move leaves no scroll
// pending.
TEST_F(WindowedConsole, ControlBytesMoveTheCursorInsideTheWindow) {
  struct Case {
    const char* name;
    Position start;
    std::string bytes;
    Position expected;
  };
  const Case cases[] = {
      {"right", {5, 10}, "\x1c", {5, 11}},
      {"right wraps to the next row", {5, 80}, "\x1c", {6, 1}},
      {"right stops at the bottom-right corner", {23, 80}, "\x1c", {23, 80}},
      {"left", {5, 10}, "\x1d", {5, 9}},
      {"left wraps to the previous row", {6, 1}, "\x1d", {5, 80}},
      {"left stops at the top-left corner", {1, 1}, "\x1d", {1, 1}},
      {"up", {5, 10}, "\x1e", {4, 10}},
      {"up stops at the top row", {1, 10}, "\x1e", {1, 10}},
      {"down", {5, 10}, "\x1f", {6, 10}},
      {"down stops at the bottom row", {23, 10}, "\x1f", {23, 10}},
      {"home", {17, 33}, "\x0b", {1, 1}},
      {"bell leaves the cursor", {7, 7}, "\a", {7, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    console.Locate(c.start.row, c.start.column);
    console.Write(c.bytes);
    EXPECT_EQ(CursorOf(console), c.expected);
    EXPECT_EQ(RowText(console, 22), "row 22");  // none of them scrolls
    EXPECT_EQ(RowText(console, 23), "row 23");
    ExpectStatusRowsIntact();
  }
}

TEST_F(WindowedConsole, TabWritesBlanksUpToTheNextStop) {
  struct Case {
    Position start;
    int blanks;  // cells written from the start on
    Position expected;
  };
  // The stop is tested after a blank is written, so a tab that starts on a stop goes on to the
  // next one. From column 75, six blanks fill 75 to 80, the cursor wraps to column 1, which is no
  // stop, and a seventh blank brings it to column 2.
  const Case cases[] = {
      {{3, 1}, 1, {3, 2}},                          // column 1 writes one blank
      {{3, 2}, 8, {3, 10}},                         // from a stop to the next one
      {{3, 5}, 5, {3, 10}}, {{3, 73}, 1, {3, 74}},  // the last stop of the row
      {{3, 75}, 7, {4, 2}},                         // past 74 the grid runs on into the next row
      {{3, 80}, 2, {4, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tab from " << c.start);
    SetUp();
    // Both rows are filled with x first, so a blank in 0x1F can only come from the tab. Counting
    // such cells shows how many it wrote, wherever the wrap put them.
    for (int row = 3; row <= 4; ++row) {
      console.Locate(row, 1);
      console.Write(std::string(80, 'x'));
    }
    console.SetColors(15, 1);
    console.Locate(c.start.row, c.start.column);
    console.Write("\t");
    EXPECT_EQ(CursorOf(console), c.expected);
    int written = 0;
    for (int row = 3; row <= 4; ++row) {
      for (int column = 1; column <= 80; ++column) {
        if (console.At(row, column) == Cell{' ', 0x1F}) ++written;
      }
    }
    EXPECT_EQ(written, c.blanks);
  }
}

TEST_F(WindowedConsole, FormFeedClearsOnlyTheWindowInTheCurrentAttribute) {
  console.SetColors(7, 4);
  console.Locate(12, 40);
  console.Write("\x0c");
  EXPECT_EQ(CursorOf(console), (Position{1, 1}));
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(RowText(console, row), "") << row;
    // RowText compares text alone, so the attribute is checked separately, in the last column: 7
    // on 4 gives 0x47.
    EXPECT_EQ(console.At(row, 80).attribute, 0x47) << row;
  }
  ExpectStatusRowsIntact();
}

TEST_F(WindowedConsole, WritingBelowTheBottomRowScrollsOnlyTheWindow) {
  console.SetColors(2, 1);
  console.Locate(23, 78);
  // The letters a, b and c fill columns 78 to 80 and leave the scroll pending. Writing d performs
  // it, carrying "abc" up to row 22, and then d and e land in columns 1 and 2 of the blanked row.
  console.Write("abcde");
  EXPECT_EQ(RowText(console, 1), "row 2");
  EXPECT_EQ(RowText(console, 22).substr(0, 6), "row 23");
  EXPECT_EQ(RowText(console, 22).substr(77), "abc");
  EXPECT_EQ(RowText(console, 23), "de");
  EXPECT_EQ(console.At(23, 80), (Cell{' ', 0x12}));  // the new row is blank in the current colours
  EXPECT_EQ(CursorOf(console), (Position{23, 3}));
  ExpectStatusRowsIntact();
}

// Filling the bottom-right cell leaves a scroll pending; what comes next decides.
TEST_F(WindowedConsole, ScrollAfterTheBottomRightCellWaitsForTheNextGlyph) {
  struct Case {
    const char* name;
    std::function<void(Console&)> next;
    bool scrolled;
    Position cursor;
  };
  // When a scroll is cancelled in the corner, the next Y overwrites the Z there and makes a new
  // scroll pending, so nothing has moved yet. After cursor left or backspace, Y goes into column
  // 79 and the cursor returns to 80. CR cancels the pending scroll, and LF on the bottom row then
  // makes the one scroll itself.
  const Case cases[] = {
      {"nothing more", [](Console&) {}, false, {23, 80}},
      {"another glyph", [](Console& c) { c.Write("Y"); }, true, {23, 2}},
      {"a tab writes a blank", [](Console& c) { c.Write("\t"); }, true, {23, 2}},
      {"a bell", [](Console& c) { c.Write("\a"); }, false, {23, 80}},
      {"CR then LF scrolls once",
       [](Console& c) {
         c.CarriageReturn();
         c.LineFeed();
       },
       true,
       {23, 1}},
      {"an explicit move cancels it", [](Console& c) { c.Locate(23, 80); }, false, {23, 80}},
      {"a cancelled scroll stays cancelled",
       [](Console& c) {
         c.Locate(23, 80);
         c.Write("Y");
       },
       false,
       {23, 80}},
      {"cursor right in the corner cancels it",
       [](Console& c) {
         c.Write("\x1c");
         c.Write("Y");
       },
       false,
       {23, 80}},
      {"cursor left cancels it",
       [](Console& c) {
         c.Write("\x1d");
         c.Write("Y");
       },
       false,
       {23, 80}},
      {"backspace cancels it",
       [](Console& c) {
         c.Backspace();
         c.Write("Y");
       },
       false,
       {23, 80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // X and Z fill the last two cells of the window, so each case begins with a scroll pending and
    // the cursor still on column 80.
    console.Locate(23, 79);
    console.Write("XZ");
    c.next(console);
    EXPECT_EQ(CursorOf(console), c.cursor);
    if (c.scrolled) {
      EXPECT_EQ(RowText(console, 22).substr(0, 6), "row 23");
      EXPECT_EQ(RowText(console, 22).substr(78), "XZ");
      EXPECT_EQ(RowText(console, 1), "row 2");
    } else {
      EXPECT_EQ(RowText(console, 22), "row 22");
      // Just the label is compared, because some cases overwrite one of the last two cells of this
      // row.
      EXPECT_EQ(RowText(console, 23).substr(0, 6), "row 23");
    }
    ExpectStatusRowsIntact();
  }
}

TEST_F(WindowedConsole, LineFeedKeepsTheColumnAndScrollsAtTheBottomRow) {
  console.Locate(10, 40);
  console.LineFeed();
  EXPECT_EQ(CursorOf(console), (Position{11, 40}));
  EXPECT_EQ(RowText(console, 1), "row 1");

  console.Locate(23, 40);
  console.LineFeed();
  EXPECT_EQ(CursorOf(console), (Position{23, 40}));
  EXPECT_EQ(RowText(console, 1), "row 2");
  EXPECT_EQ(RowText(console, 22), "row 23");
  EXPECT_EQ(RowText(console, 23), "");
  ExpectStatusRowsIntact();
}

// Backspace stops at the window's first column, whereas control byte 29 would wrap to the end of
// the previous row.
TEST_F(WindowedConsole, CarriageReturnAndBackspaceEraseNothing) {
  console.Locate(4, 3);
  console.Backspace();
  EXPECT_EQ(CursorOf(console), (Position{4, 2}));
  console.CarriageReturn();
  EXPECT_EQ(CursorOf(console), (Position{4, 1}));
  console.Backspace();  // first column: nothing happens
  EXPECT_EQ(CursorOf(console), (Position{4, 1}));
  EXPECT_EQ(RowText(console, 4), "row 4");
  EXPECT_EQ(RowText(console, 3), "row 3");
}

TEST_F(WindowedConsole, NothingEverReachesTheStatusRows) {
  struct Case {
    const char* name;
    std::function<void(Console&)> act;
  };
  // The amounts are large enough to run past the window's end from any starting place: 2400 glyphs
  // against 23 x 80 = 1840 cells, 30 line feeds or downs against 23 rows, and 200 rights against
  // 80 columns.
  const Case cases[] = {
      {"locate beyond the window",
       [](Console& c) {
         c.Locate(24, 1);
         c.Write("x");
       }},
      {"locate far beyond",
       [](Console& c) {
         c.Locate(32767, 32767);
         c.Write("x");
       }},
      {"a screenful and more of text", [](Console& c) { c.Write(std::string(80 * 30, 'x')); }},
      {"line feeds",
       [](Console& c) {
         for (int i = 0; i < 30; ++i) c.LineFeed();
       }},
      {"cursor down and right", [](Console& c) { c.Write(std::string(30, '\x1f') + std::string(200, '\x1c')); }},
      {"clear", [](Console& c) { c.Write("\x0c"); }},
      {"tabs",
       [](Console& c) {
         c.Locate(23, 1);
         c.Write(std::string(40, '\t'));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.act(console);
    ExpectStatusRowsIntact();
  }
}

TEST(Console, SetWindowKeepsTheCursorOnlyWhenItLiesInside) {
  Console console;
  console.Locate(10, 20);
  console.SetWindow(1, 1, 23, 80);
  EXPECT_EQ(CursorOf(console), (Position{10, 20}));
  // The window must be widened again before the next step, since Locate clamps to it and could not
  // reach row 24 otherwise. Shrinking it then leaves the cursor outside, which sends it to the top
  // left.
  console.SetWindow(1, 1, 25, 80);
  console.Locate(24, 5);
  console.SetWindow(1, 1, 23, 80);
  EXPECT_EQ(CursorOf(console), (Position{1, 1}));
  EXPECT_EQ(console.WindowRows(), 23);
  EXPECT_EQ(console.WindowColumns(), 80);
}

TEST(Console, CursorIsReadAndSetInWindowCoordinates) {
  Console console;
  console.SetWindow(3, 11, 12, 40);
  console.Locate(2, 5);
  EXPECT_EQ(CursorOf(console), (Position{2, 5}));
  // Window row 2 below top 3 is screen row 3 + 2 - 1 = 4, and window column 5 from left 11 is
  // screen column 11 + 5 - 1 = 15.
  EXPECT_EQ(console.ScreenCursorRow(), 4);
  EXPECT_EQ(console.ScreenCursorColumn(), 15);
  console.Locate(0, 99);  // clamped to the window
  EXPECT_EQ(CursorOf(console), (Position{1, 30}));
  console.Write("ab");  // wraps at the window's own right edge
  EXPECT_EQ(console.At(3, 40).glyph, 'a');
  EXPECT_EQ(console.At(4, 11).glyph, 'b');
  EXPECT_EQ(console.At(3, 41).glyph, ' ');
}

TEST(Console, BellsAreCountedNotDrawn) {
  Console console;
  console.Write("a\a\ab");
  EXPECT_EQ(console.BellCount(), 2u);
  EXPECT_EQ(RowText(console, 1), "ab");
}

// Windows of every shape the door or a caller's sequences can give: the whole
// screen, the door's window, an inner box, a single row, a single column.
const TextWindow kWindowShapes[] = {
    {1, 1, 25, 80}, {1, 1, 23, 80}, {3, 11, 12, 40}, {7, 1, 7, 80}, {2, 80, 9, 80},
};

// Every cell distinct in glyph or attribute, so any misplaced cell shows.
void FillWithPattern(Console& console) {
  console.SetWindow(1, 1, 25, 80);
  for (int row = 1; row <= Console::kRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      // Attributes run from 8 to 255, so none wraps round the byte. Cells that share one differ in
      // glyph: (2,1) and (1,8) both get 15, but their glyphs are 104 and 121.
      console.SetAttribute(static_cast<std::uint8_t>(row * 7 + column));
      // Locate comes before each write and cancels any pending scroll. The last write, at (25,80),
      // still leaves one pending, and the callers drop it with their own SetWindow before writing
      // more.
      console.Locate(row, column);
      // Glyphs lie between 33 and 122, clear of the bytes WriteByte acts on, so each call fills a
      // cell.
      console.WriteByte(static_cast<std::uint8_t>(33 + (row * 80 + column) % 90));
    }
  }
}

TEST(Console, ScrollMovesOnlyTheWindowsRowsUpAndBlanksItsBottomRow) {
  // Full-width shapes take the single block move in ScrollWindowUp and the narrower ones the
  // row-by-row move. The one-row window has nothing to move and is just blanked.
  for (const TextWindow& w : kWindowShapes) {
    SCOPED_TRACE(testing::Message() << w.top << "," << w.left << "," << w.bottom << "," << w.right);
    Console console;
    FillWithPattern(console);
    const ConsoleState before(console);
    console.SetWindow(w.top, w.left, w.bottom, w.right);
    console.SetAttribute(0x5A);
    // Locate takes window coordinates, so the window's height names its bottom row, the one place
    // where LineFeed scrolls.
    console.Locate(w.bottom - w.top + 1, 1);
    console.LineFeed();
    for (int row = 1; row <= Console::kRows; ++row) {
      for (int column = 1; column <= Console::kColumns; ++column) {
        const bool inside = row >= w.top && row <= w.bottom && column >= w.left && column <= w.right;
        // The expected cell starts as the old one, which covers everything outside the window.
        // Inside, it is the old cell one row down, or a blank in 0x5A on the bottom row.
        Cell expected = before.cells[ConsoleState::Index(row, column)];
        if (inside && row < w.bottom) expected = before.cells[ConsoleState::Index(row + 1, column)];
        if (inside && row == w.bottom) expected = Cell{' ', 0x5A};
        ASSERT_EQ(console.At(row, column), expected) << row << "," << column;
      }
    }
  }
}

// Long runs of glyphs that wrap, fill the bottom-right cell and scroll, with
// every byte the console acts on between them; the window is cleared and the
// cursor homed once each, early, so the text goes on to fill the window.
std::string MixedConsoleText() {
  std::string text;
  const std::string moves = "\a\t\x1c\x1d\x1e\x1f";
  for (int i = 0; i < 60; ++i) {
    // Run lengths vary from 0 to 189, so some runs cross several row ends: i = 5 gives 185 glyphs,
    // more than two full 80-column rows.
    text.append(static_cast<std::size_t>((i * 37) % 190), static_cast<char>('A' + i % 26));
    text += static_cast<char>(0xB0 + i % 4);
    text += moves[static_cast<std::size_t>(i) % moves.size()];
    if (i == 3) text += '\x0c';
    if (i == 7) text += '\x0b';
    if (i % 5 == 0) text += std::string("\r\n\b\x1b", 4);  // glyphs to the console
  }
  return text + "the end";
}

TEST(Console, TextWrittenInOnePieceOrAnyTwoLeavesTheSameConsoleAsByteByByte) {
  const std::string text = MixedConsoleText();
  for (const TextWindow& w : kWindowShapes) {
    SCOPED_TRACE(testing::Message() << w.top << "," << w.left << "," << w.bottom << "," << w.right);
    Console start;
    FillWithPattern(start);
    start.SetWindow(w.top, w.left, w.bottom, w.right);
    start.SetAttribute(0x1E);

    // WriteByte stores glyphs one at a time through PutGlyph, while Write hands whole runs to
    // PutGlyphs. The byte-by-byte result therefore serves as the reference that the faster path
    // has to match.
    Console by_byte = start;
    for (const char ch : text) by_byte.WriteByte(static_cast<std::uint8_t>(ch));
    const ConsoleState expected(by_byte);

    // Cuts at 0 and at text.size() leave one piece empty, which covers writing the text in one go.
    // The cuts between split runs at every point, so a pending scroll has to survive from one
    // Write to the next.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      Console console = start;
      console.Write(std::string_view(text).substr(0, cut));
      console.Write(std::string_view(text).substr(cut));
      ASSERT_EQ(ConsoleState(console), expected) << "cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace pollwick
