// Mirrors the console model to a terminal: the first frame draws every row at
// absolute places, every later one only the cells that changed, so a door that
// redraws its status line each second sends a few bytes, not 4000.
#include "platform/screen/terminal_renderer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/base/ansi_bytes.h"
#include "platform/base/cp437.h"
#include "platform/screen/attribute.h"

namespace pollwick {
namespace {

using control::kBell;
using control::kEsc;

// A file full of bell bytes must not keep the sysop's terminal ringing for
// minutes; more bells than this in one frame blur into one sound anyway.
constexpr unsigned kMaxBellsPerFrame = 3;

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// Cursor position: row and column on the host terminal, 1-based.
void AppendGoTo(std::string& out, int row, int column) {
  out += kEsc;
  out += '[';
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

// Select graphic rendition from scratch, so nothing of the previous pen (bold,
// underline, a colour the door never set) survives: bright foregrounds as
// 90-97 rather than bold, which many terminals draw as a different font.
void AppendAttribute(std::string& out, std::uint8_t attribute) {
  const int fg = AttributeForeground(attribute);
  out += kEsc;
  out += "[0;";
  AppendNumber(out, fg < 8 ? 30 + AnsiColorOfPc(fg) : 90 + AnsiColorOfPc(fg - 8));
  out += ';';
  AppendNumber(out, 40 + AnsiColorOfPc(AttributeBackground(attribute)));
  if (AttributeBlinks(attribute)) out += ";5";
  out += 'm';
}

Cursor CursorOf(bool visible) { return visible ? Cursor::kShown : Cursor::kHidden; }

void AppendCursor(std::string& out, Cursor cursor) {
  out += kEsc;
  out += cursor == Cursor::kShown ? "[?25h" : "[?25l";
}

}  // namespace

// One frame as it is built: its bytes, and where the terminal's cursor and pen
// are now; 0 / unknown at the start of each frame, as someone else (a message
// on standard error) may have moved them.
struct TerminalRenderer::Frame {
  std::string out;
  bool full = false;
  Cursor shown_before = Cursor::kShown;  // as the last frame left it
  int at_row = 0;
  int at_column = 0;
  int pen = -1;
  bool hidden = false;

  // The cursor hides while cells are drawn, so it never flickers across them.
  void HideCursor() {
    if (!hidden && (full || shown_before == Cursor::kShown)) AppendCursor(out, Cursor::kHidden);
    hidden = true;
  }
};

std::string TerminalRenderer::Render(const Console& console, TerminalSize size) {
  Frame frame;
  // A terminal that changed its size may have moved, wrapped or dropped what
  // it showed: nothing of the old frame can be built on.
  frame.full = !drawn_ || size != shown_size_;
  frame.shown_before = CursorOf(shown_cursor_visible_);
  const ScreenLayout layout(console, size);

  if (frame.full) ClearTerminal(frame);
  DrawChangedCells(console, layout, frame);
  PlaceCursor(console, layout, frame);

  const unsigned new_bells = console.BellCount() - bells_;
  frame.out.append(std::min(new_bells, kMaxBellsPerFrame), kBell);

  drawn_ = true;
  shown_size_ = size;
  shown_rows_ = layout.Rows();
  // Rows below the text window hold the status line, which the layout keeps
  // at the terminal's bottom.
  status_rows_ = std::clamp(Console::kRows - console.Window().bottom, 0, shown_rows_);
  shown_row_ = layout.CursorRow();
  shown_column_ = layout.CursorColumn();
  shown_cursor_visible_ = console.CursorVisible();
  bells_ = console.BellCount();
  return std::move(frame.out);
}

void TerminalRenderer::ClearTerminal(Frame& frame) {
  for (auto& row : shown_) std::fill(std::begin(row), std::end(row), Cell{});
  frame.out += kEsc;
  frame.out += "[0m";
  frame.HideCursor();
  frame.out += kEsc;
  frame.out += "[H";
  frame.out += kEsc;
  frame.out += "[2J";
}

void TerminalRenderer::DrawChangedCells(const Console& console, const ScreenLayout& layout, Frame& frame) {
  for (int row = 1; row <= layout.Rows(); ++row) {
    const int console_row = layout.ConsoleRow(row);
    for (int column = 1; column <= layout.Columns(); ++column) {
      const Cell& cell = console.At(console_row, column);
      Cell& shown = shown_[row - 1][column - 1];
      if (!frame.full && cell == shown) continue;
      frame.HideCursor();
      if (row != frame.at_row || column != frame.at_column) AppendGoTo(frame.out, row, column);
      if (cell.attribute != frame.pen) {
        AppendAttribute(frame.out, cell.attribute);
        frame.pen = cell.attribute;
      }
      frame.out += Cp437ToUtf8(cell.glyph);
      shown = cell;
      // After the last column drawn the terminal's cursor waits at the edge
      // (or has wrapped, depending on the terminal): the next cell is always
      // placed with an explicit position, so no glyph is ever written past it
      // and the bottom-right cell never scrolls the terminal.
      frame.at_row = row;
      frame.at_column = column < layout.Columns() ? column + 1 : 0;
    }
  }
}

void TerminalRenderer::PlaceCursor(const Console& console, const ScreenLayout& layout, Frame& frame) const {
  const int cursor_row = layout.CursorRow();
  const int cursor_column = layout.CursorColumn();
  if (frame.hidden || cursor_row != shown_row_ || cursor_column != shown_column_) {
    if (cursor_row != frame.at_row || cursor_column != frame.at_column) {
      AppendGoTo(frame.out, cursor_row, cursor_column);
    }
  }
  // The cursor was hidden while drawing; show it again only if the model shows it.
  const Cursor now = frame.hidden ? Cursor::kHidden : frame.shown_before;
  const Cursor wanted = CursorOf(console.CursorVisible());
  if (wanted != now) AppendCursor(frame.out, wanted);
}

std::string TerminalRenderer::RestoreSequence() const {
  std::string out;
  out += kEsc;
  out += "[0m";
  AppendCursor(out, Cursor::kShown);
  // The shell goes on right under the last row the door used, so a short
  // screen (the usage text) stays in view. The status line means nothing once
  // the door has ended: the shell takes its place, and the door's last words
  // above it stay in view at every size. Without one, a full screen scrolls once.
  const int area_rows = shown_rows_ - status_rows_;
  int last_used = 0;
  for (int row = area_rows; row >= 1 && last_used == 0; --row) {
    for (const Cell& cell : shown_[row - 1]) {
      const bool blank =
          (cell.glyph == ' ' || cell.glyph == 0 || cell.glyph == 0xFF) && AttributeBackground(cell.attribute) == 0;
      if (!blank) {
        last_used = row;
        break;
      }
    }
  }
  if (last_used < shown_rows_) {
    AppendGoTo(out, last_used + 1, 1);
    if (status_rows_ > 0) {
      out += kEsc;
      out += "[J";
    }
  } else {
    AppendGoTo(out, shown_rows_, 1);
    out += "\r\n";
  }
  return out;
}

}  // namespace pollwick
