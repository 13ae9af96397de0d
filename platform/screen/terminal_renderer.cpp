// Mirrors the console model to a terminal: the first frame draws every row at
// absolute places, every later one only the cells that changed, so a door that
// redraws its status line each second sends a few bytes, not 4000.
#include "platform/screen/terminal_renderer.h"

#include <algorithm>
#include <cstdint>
#include <string>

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

void AppendCursorVisible(std::string& out, bool visible) {
  out += kEsc;
  out += visible ? "[?25h" : "[?25l";
}

}  // namespace

std::string TerminalRenderer::Render(const Console& console, TerminalSize size) {
  std::string out;
  // A terminal that changed its size may have moved, wrapped or dropped what
  // it showed: nothing of the old frame can be built on.
  const bool full = !drawn_ || size != shown_size_;
  const ScreenLayout layout(console, size);
  const bool model_cursor_visible = console.CursorVisible();

  // Where the terminal's cursor and pen are now; 0 / unknown at the start of
  // each frame, as someone else (a message on standard error) may have moved them.
  int at_row = 0;
  int at_column = 0;
  int pen = -1;
  bool hidden = false;

  auto hide_cursor = [&] {
    if (!hidden && (full || shown_cursor_visible_)) AppendCursorVisible(out, false);
    hidden = true;
  };

  if (full) {
    for (auto& row : shown_) std::fill(std::begin(row), std::end(row), Cell{});
    out += kEsc;
    out += "[0m";
    hide_cursor();
    out += kEsc;
    out += "[H";
    out += kEsc;
    out += "[2J";
  }

  for (int row = 1; row <= layout.Rows(); ++row) {
    const int console_row = layout.ConsoleRow(row);
    for (int column = 1; column <= layout.Columns(); ++column) {
      const Cell& cell = console.At(console_row, column);
      Cell& shown = shown_[row - 1][column - 1];
      if (!full && cell == shown) continue;
      hide_cursor();
      if (row != at_row || column != at_column) AppendGoTo(out, row, column);
      if (cell.attribute != pen) {
        AppendAttribute(out, cell.attribute);
        pen = cell.attribute;
      }
      out += Cp437ToUtf8(cell.glyph);
      shown = cell;
      // After the last column drawn the terminal's cursor waits at the edge
      // (or has wrapped, depending on the terminal): the next cell is always
      // placed with an explicit position, so no glyph is ever written past it
      // and the bottom-right cell never scrolls the terminal.
      at_row = row;
      at_column = column < layout.Columns() ? column + 1 : 0;
    }
  }

  const int cursor_row = layout.CursorRow();
  const int cursor_column = layout.CursorColumn();
  if (hidden || cursor_row != shown_row_ || cursor_column != shown_column_) {
    if (cursor_row != at_row || cursor_column != at_column) {
      AppendGoTo(out, cursor_row, cursor_column);
    }
  }
  // The cursor was hidden while drawing; show it again only if the model shows it.
  const bool visible_now = hidden ? false : shown_cursor_visible_;
  if (model_cursor_visible != visible_now) AppendCursorVisible(out, model_cursor_visible);

  const unsigned new_bells = console.BellCount() - bells_;
  out.append(std::min(new_bells, kMaxBellsPerFrame), kBell);

  drawn_ = true;
  shown_size_ = size;
  shown_rows_ = layout.Rows();
  shown_row_ = cursor_row;
  shown_column_ = cursor_column;
  shown_cursor_visible_ = model_cursor_visible;
  bells_ = console.BellCount();
  return out;
}

std::string TerminalRenderer::RestoreSequence() const {
  std::string out;
  out += kEsc;
  out += "[0m";
  AppendCursorVisible(out, true);
  // The shell goes on right under the last row the door used, so a short
  // screen (the usage text) stays in view; under a full one it scrolls once.
  int last_used = 0;
  for (int row = shown_rows_; row >= 1 && last_used == 0; --row) {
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
  } else {
    AppendGoTo(out, shown_rows_, 1);
    out += "\r\n";
  }
  return out;
}

}  // namespace pollwick
