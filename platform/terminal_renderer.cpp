// Mirrors the console model to the sysop's terminal: the first frame draws all
// 25 rows at absolute places, every later one only the cells that changed, so
// a door that redraws its status line each second sends a few bytes, not 4000.
#include "platform/terminal_renderer.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/attribute.h"
#include "platform/cp437.h"

namespace pollwick {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBell = '\a';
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

std::string TerminalRenderer::Render(const Console& console) {
  std::string out;
  const bool full = !drawn_;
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
    out += kEsc;
    out += "[0m";
    hide_cursor();
    out += kEsc;
    out += "[H";
    out += kEsc;
    out += "[2J";
  }

  for (int row = 1; row <= Console::kRows; ++row) {
    for (int column = 1; column <= Console::kColumns; ++column) {
      const Cell& cell = console.At(row, column);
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
      // After the last column the terminal's cursor waits at the edge (or has
      // wrapped, depending on the terminal): the next cell is always placed
      // with an explicit position, so no glyph is ever written past column 80.
      at_row = row;
      at_column = column < Console::kColumns ? column + 1 : 0;
    }
  }

  const int cursor_row = std::clamp(console.ScreenCursorRow(), 1, static_cast<int>(Console::kRows));
  const int cursor_column =
      std::clamp(console.ScreenCursorColumn(), 1, static_cast<int>(Console::kColumns));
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
  for (int row = Console::kRows; row >= 1 && last_used == 0; --row) {
    for (const Cell& cell : shown_[row - 1]) {
      const bool blank = (cell.glyph == ' ' || cell.glyph == 0 || cell.glyph == 0xFF) && AttributeBackground(cell.attribute) == 0;
      if (!blank) {
        last_used = row;
        break;
      }
    }
  }
  if (last_used < Console::kRows) {
    AppendGoTo(out, last_used + 1, 1);
  } else {
    AppendGoTo(out, Console::kRows, 1);
    out += "\r\n";
  }
  return out;
}

}  // namespace pollwick
