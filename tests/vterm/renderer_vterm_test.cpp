// The renderer's output played into an independent terminal emulator
// (libvterm, 80x25, UTF-8): after every frame, each cell of the emulator must
// hold the model's glyph in the model's colours, and the cursor must stand
// where the model's stands.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/base/cp437.h"
#include "platform/screen/console.h"
#include "platform/screen/screen_layout.h"
#include "platform/screen/terminal_renderer.h"
#include "tests/vterm/emulator.h"

namespace pollwick {
namespace {

using vterm_testing::CodePoint;
using vterm_testing::Emulator;

// PC colour numbers (blue 1, red 4) in the ANSI palette's order (red 1, blue 4).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Every cell, the cursor and its visibility, against the model as laid out
// for the emulator's size.
void ExpectSameScreen(const Console& console, const Emulator& emulator, const char* when) {
  SCOPED_TRACE(when);
  const ScreenLayout layout(console, TerminalSize{emulator.Rows(), emulator.Columns()});
  int mismatches = 0;
  for (int row = 1; row <= layout.Rows(); ++row) {
    for (int column = 1; column <= layout.Columns(); ++column) {
      const Cell& model = console.At(layout.ConsoleRow(row), column);
      const VTermScreenCell cell = emulator.CellAt(row, column);
      const int fg = model.attribute & 0x0F;
      const int expected_fg = fg < 8 ? kAnsiOfPc[fg] : 8 + kAnsiOfPc[fg - 8];
      const int expected_bg = kAnsiOfPc[(model.attribute >> 4) & 0x07];
      const bool expected_blink = (model.attribute & 0x80) != 0;
      const bool same = cell.chars[0] == CodePoint(Cp437ToUtf8(model.glyph)) && cell.chars[1] == 0 && cell.width == 1 &&
                        VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx == expected_fg &&
                        VTERM_COLOR_IS_INDEXED(&cell.bg) && cell.bg.indexed.idx == expected_bg &&
                        (cell.attrs.blink != 0) == expected_blink && cell.attrs.bold == 0 &&
                        cell.attrs.underline == 0 && cell.attrs.reverse == 0;
      if (!same && ++mismatches <= 5) {
        ADD_FAILURE() << "row " << row << " column " << column << ": model glyph " << int{model.glyph}
                      << " attribute 0x" << std::hex << int{model.attribute} << ", emulator U+" << cell.chars[0]
                      << " fg " << std::dec << int{cell.fg.indexed.idx} << " bg " << int{cell.bg.indexed.idx}
                      << " blink " << cell.attrs.blink;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  const VTermPos cursor = emulator.Cursor();
  EXPECT_EQ(cursor.row + 1, layout.CursorRow());
  EXPECT_EQ(cursor.col + 1, layout.CursorColumn());
  EXPECT_EQ(emulator.CursorVisible(), console.CursorVisible());
}

void WriteAt(Console& console, int row, int column, std::string_view bytes) {
  console.Locate(row, column);
  console.Write(bytes);
}

// A screen with something of everything: all foregrounds and backgrounds,
// blink, box drawing, blocks, accents, the control-range pictures, and a
// status line whose last cell is the bottom-right corner of the terminal.
void DrawTestScreen(Console& console) {
  for (int fg = 0; fg < 16; ++fg) {
    console.SetColors(fg, fg == 0 ? 7 : 0);
    WriteAt(console, 1, 1 + fg * 5, "Fg" + std::to_string(fg));
  }
  for (int bg = 0; bg < 8; ++bg) {
    console.SetColors(15, bg);
    WriteAt(console, 2, 1 + bg * 10, " back " + std::to_string(bg) + " ");
  }
  console.SetColors(12, 1, Blink::kOn);
  WriteAt(console, 3, 1, "blinking");
  console.SetColors(14, 0);
  WriteAt(console, 5, 10, "\xda\xc4\xc4\xc4\xc4\xbf");
  WriteAt(console, 6, 10, "\xb3\xdb\xb0\xb1\xb2\xb3");
  WriteAt(console, 7, 10, "\xc0\xc4\xc4\xc4\xc4\xd9");
  console.SetColors(7, 0);
  WriteAt(console, 9, 1,
          "K\x84se, \x94l, \x81"
          "ber, \xa4, \xe1, \xe6, \xfe, \x7f, \xff");
  // Bytes 1-31 that the console shows as glyphs (7, 9, 11, 12 and 28-31 act).
  console.Locate(10, 1);
  for (int b = 1; b < 32; ++b) {
    if (b == 7 || b == 9 || b == 11 || b == 12 || b >= 28) continue;
    console.WriteByte(static_cast<std::uint8_t>(b));
  }
  console.Write("\x1b[0m");  // an ESC glyph, as the interpreter leaves a broken sequence
  console.SetColors(0, 7);
  std::string status = " Caller: Test User   Time left: 42   F5 ends the call";
  status.resize(Console::kColumns, '.');
  WriteAt(console, 25, 1, status);
  console.SetColors(7, 0);
  console.Locate(12, 7);
}

TEST(RendererInEmulator, FirstFrameDrawsTheWholeScreen) {
  Console console;
  DrawTestScreen(console);
  Emulator emulator(Console::kRows, Console::kColumns);
  // Left-overs of the shell: a pen and a cursor place the first frame must not inherit.
  emulator.Play("\x1b[1;4;7;31;43mleft over\x1b[5;5H");
  TerminalRenderer renderer;
  emulator.Play(renderer.Render(console));
  ExpectSameScreen(console, emulator, "first frame");
  EXPECT_EQ(emulator.ScrolledOff(), 0);
}

TEST(RendererInEmulator, LaterFramesKeepTheEmulatorInStep) {
  Console console;
  DrawTestScreen(console);
  Emulator emulator(Console::kRows, Console::kColumns);
  TerminalRenderer renderer;
  const std::string first = renderer.Render(console);
  emulator.Play(first);

  // A few scattered changes: new colours, one cell in the corner, the cursor hidden.
  console.SetColors(10, 4, Blink::kOn);
  WriteAt(console, 3, 4, "BLINK");
  console.SetColors(0, 7);
  WriteAt(console, 25, 80, "!");
  console.SetColors(13, 0);
  WriteAt(console, 20, 1, "\xdb\xdb");
  console.SetCursor(Cursor::kHidden);
  console.Locate(1, 1);
  const std::string second = renderer.Render(console);
  EXPECT_LT(second.size(), first.size() / 10);
  emulator.Play(second);
  ExpectSameScreen(console, emulator, "scattered changes");

  // The text window above the status line scrolls: nearly every cell moves.
  console.SetWindow(1, 1, 23, 80);
  console.SetColors(11, 0);
  console.Locate(23, 1);
  for (int i = 0; i < 5; ++i) {
    console.Write("scrolled line " + std::to_string(i));
    console.CarriageReturn();
    console.LineFeed();
  }
  console.SetCursor(Cursor::kShown);
  console.Write("\a");
  emulator.Play(renderer.Render(console));
  ExpectSameScreen(console, emulator, "window scrolled");
  EXPECT_EQ(emulator.Bells(), 1);

  // Nothing changed: whatever is sent leaves the emulator as it was.
  emulator.Play(renderer.Render(console));
  ExpectSameScreen(console, emulator, "unchanged");

  // Drawn again in full over the old picture.
  renderer.Invalidate();
  console.SetWindow(1, 1, 25, 80);
  console.SetColors(7, 1);
  console.ClearWindow();
  WriteAt(console, 13, 30, "cleared");
  emulator.Play(renderer.Render(console));
  ExpectSameScreen(console, emulator, "full redraw");
  EXPECT_EQ(emulator.ScrolledOff(), 0);
}

TEST(RendererInEmulator, RestoreLeavesTheDoorsScreenAboveTheShell) {
  Console console;
  DrawTestScreen(console);
  Emulator emulator(Console::kRows, Console::kColumns);
  TerminalRenderer renderer;
  console.SetCursor(Cursor::kHidden);
  emulator.Play(renderer.Render(console));
  emulator.Play(renderer.RestoreSequence());
  // Row 25 was the last row: the newline scrolls one line, so the shell
  // prompt starts on a fresh bottom line, in the default pen, cursor shown.
  EXPECT_EQ(emulator.ScrolledOff(), 1);
  EXPECT_EQ(emulator.Cursor().row, Console::kRows - 1);
  EXPECT_EQ(emulator.Cursor().col, 0);
  EXPECT_TRUE(emulator.CursorVisible());
  EXPECT_EQ(emulator.CellAt(24, 2).chars[0], CodePoint(Cp437ToUtf8(console.At(25, 2).glyph)));
  emulator.Play("$");
  const VTermScreenCell prompt = emulator.CellAt(25, 1);
  EXPECT_EQ(prompt.chars[0], static_cast<std::uint32_t>('$'));
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&prompt.fg));
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&prompt.bg));
}

// The door's own screen: the test screen above, the two status rows at the
// bottom and the text window over rows 1-23.
const std::string kStatusTop = " Caller: Test User           Pollwick v2.00   Time In: 12:34 ......................";
const std::string kStatusBottom =
    " local system   (LOCAL)   F5 to kick   Minutes Left: 9999 ..........................";

void DrawDoorScreen(Console& console, int cursor_row, int cursor_column) {
  DrawTestScreen(console);
  console.SetColors(7, 0);
  for (int row = 11; row <= 23; ++row) WriteAt(console, row, 1, "row " + std::to_string(row) + " of the caller's area");
  console.SetColors(0, 7);
  WriteAt(console, 24, 1, kStatusTop.substr(0, Console::kColumns));
  WriteAt(console, 25, 1, kStatusBottom.substr(0, Console::kColumns));
  console.SetWindow(1, 1, 23, 80);
  console.SetColors(7, 0);
  console.Locate(cursor_row, cursor_column);
}

// What a row of the console shows in its first `columns` cells, trailing blanks removed.
std::string ModelRowText(const Console& console, int row, int columns) {
  std::string text;
  for (int column = 1; column <= std::min(columns, Console::kColumns); ++column) {
    text += Cp437ToUtf8(console.At(row, column).glyph);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(RendererInEmulator, AnyTerminalSizeShowsTheStatusRowsAndTheCursorsRowUnwrapped) {
  struct Case {
    int rows, columns;
    int cursor_row, cursor_column;
  };
  const Case cases[] = {
      {24, 80, 23, 80}, {24, 80, 3, 1},  {20, 60, 21, 70}, {20, 60, 12, 5}, {30, 100, 23, 1}, {25, 79, 23, 79},
      {12, 40, 1, 40},  {12, 40, 17, 2}, {3, 20, 23, 20},  {1, 1, 9, 9},    {26, 81, 5, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + ", cursor at " +
                 std::to_string(c.cursor_row) + "," + std::to_string(c.cursor_column));
    Console console;
    DrawDoorScreen(console, c.cursor_row, c.cursor_column);
    Emulator emulator(c.rows, c.columns);
    TerminalRenderer renderer;
    emulator.Play(renderer.Render(console, TerminalSize{c.rows, c.columns}));

    EXPECT_EQ(emulator.ScrolledOff(), 0);
    // The status rows are the terminal's last two (or 24 and 25 when it has
    // room), each as much of it as the width holds.
    const int status_top = std::min(c.rows, Console::kRows) - 1;
    if (status_top >= 2) {
      EXPECT_EQ(emulator.RowText(status_top), ModelRowText(console, 24, c.columns));
    }
    if (c.rows >= 2) {
      EXPECT_EQ(emulator.RowText(status_top + 1), ModelRowText(console, 25, c.columns));
    }
    // The cursor stands on the terminal row that shows its console row.
    const VTermPos cursor = emulator.Cursor();
    EXPECT_EQ(emulator.RowText(cursor.row + 1), ModelRowText(console, c.cursor_row, c.columns));
    EXPECT_EQ(cursor.col + 1, std::min(c.cursor_column, c.columns));
    // Nothing beyond the console's 80x25 on a bigger terminal.
    for (int row = 1; row <= c.rows; ++row) {
      for (int column = Console::kColumns + 1; column <= c.columns; ++column) {
        EXPECT_EQ(emulator.CellAt(row, column).chars[0], 0u) << row << "," << column;
      }
      if (row > Console::kRows) {
        EXPECT_EQ(emulator.RowText(row), "") << row;
      }
    }
    ExpectSameScreen(console, emulator, "laid out for the size");
  }
}

// Every cell, the cursor and its visibility of two emulators of one size.
void ExpectSameEmulatorScreen(const Emulator& actual, const Emulator& expected) {
  ASSERT_EQ(actual.Rows(), expected.Rows());
  ASSERT_EQ(actual.Columns(), expected.Columns());
  int mismatches = 0;
  for (int row = 1; row <= expected.Rows(); ++row) {
    for (int column = 1; column <= expected.Columns(); ++column) {
      if (!vterm_testing::SameCell(actual.CellAt(row, column), expected.CellAt(row, column)) && ++mismatches <= 5) {
        ADD_FAILURE() << "row " << row << " column " << column << ": U+" << std::hex
                      << actual.CellAt(row, column).chars[0] << ", a fresh draw has U+"
                      << expected.CellAt(row, column).chars[0];
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(actual.Cursor().row, expected.Cursor().row);
  EXPECT_EQ(actual.Cursor().col, expected.Cursor().col);
  EXPECT_EQ(actual.CursorVisible(), expected.CursorVisible());
}

TEST(RendererInEmulator, SizeChangesLeaveWhatAFreshDrawShows) {
  Console console;
  DrawDoorScreen(console, 12, 7);
  Emulator emulator(Console::kRows, Console::kColumns);
  TerminalRenderer renderer;
  emulator.Play(renderer.Render(console));

  // Shrunk, grown back, widened past the console, and shrunk again; the model
  // changes between the sizes as the door goes on.
  const TerminalSize sizes[] = {{20, 60}, {25, 80}, {30, 100}, {30, 120}, {24, 80}, {10, 30}};
  int step = 0;
  for (const TerminalSize& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    emulator.Resize(size.rows, size.columns);
    const std::string frame = renderer.Render(console, size);
    EXPECT_EQ(frame.rfind("\x1b[0m\x1b[?25l\x1b[H\x1b[2J", 0), 0u) << "not drawn in full";
    emulator.Play(frame);
    console.SetColors(10 + step % 6, step % 8);
    WriteAt(console, 20 + step % 4, 3 * step + 1, "step " + std::to_string(step));
    console.Locate(20 + step % 4, 3 * step + 8);
    ++step;
    emulator.Play(renderer.Render(console, size));

    Emulator fresh(size.rows, size.columns);
    TerminalRenderer fresh_renderer;
    fresh.Play(fresh_renderer.Render(console, size));
    ExpectSameEmulatorScreen(emulator, fresh);
    ExpectSameScreen(console, emulator, "after the size change");
    EXPECT_EQ(emulator.ScrolledOff(), 0);
  }
}

}  // namespace
}  // namespace pollwick
