// The layout of the console on a terminal smaller than 80x25. The rows below
// the text window (the status line) are pinned to the terminal's last rows, so
// the sysop always sees who is on and the time left; of the caller's area the
// view follows the cursor, so the line being typed on is never out of sight.
#include "platform/screen/screen_layout.h"

#include <algorithm>

namespace pollwick {

ScreenLayout::ScreenLayout(const Console& console, TerminalSize size) {
  // A terminal that does not tell its size is taken for the PC screen.
  if (size.rows <= 0 || size.columns <= 0) size = TerminalSize{};
  columns_ = std::min(size.columns, Console::kColumns);
  const int console_cursor_row = std::clamp(console.ScreenCursorRow(), 1, Console::kRows);
  cursor_column_ = std::clamp(console.ScreenCursorColumn(), 1, columns_);
  if (size.rows >= Console::kRows) {
    cursor_row_ = console_cursor_row;
    return;
  }

  rows_ = size.rows;
  const int area_bottom = console.Window().bottom;
  // On a terminal of one or two rows the cursor's row still comes first.
  const int pinned = std::min(Console::kRows - area_bottom, rows_ - 1);
  area_rows_ = rows_ - pinned;
  if (console_cursor_row <= area_bottom) {
    area_top_ = console_cursor_row > area_rows_ ? console_cursor_row - area_rows_ + 1 : 1;
    cursor_row_ = console_cursor_row - area_top_ + 1;
  } else {
    // The cursor on a status row (only while the status line is drawn).
    cursor_row_ = std::max(rows_ - (Console::kRows - console_cursor_row), 1);
  }
}

int ScreenLayout::ConsoleRow(int terminal_row) const {
  if (terminal_row <= area_rows_) return area_top_ + terminal_row - 1;
  return Console::kRows - (rows_ - terminal_row);
}

}  // namespace pollwick
