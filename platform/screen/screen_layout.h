// Where the 80x25 console stands on a host terminal of any size: the whole
// console at the top left when it fits; on fewer rows the status rows stay at
// the bottom and the caller's area shows the rows around the cursor; columns
// past the terminal's width are cut.
#pragma once

#include "platform/screen/console.h"

namespace pollwick {

// A terminal's size in character cells; 0 in either field means unknown.
struct TerminalSize {
  int rows = Console::kRows;
  int columns = Console::kColumns;
  bool operator==(const TerminalSize&) const = default;
};

class ScreenLayout {
 public:
  // A pure mapping: the same console and size always give the same layout.
  ScreenLayout(const Console& console, TerminalSize size);

  // Terminal rows and columns the console uses, at most 25 and 80.
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // The console row drawn on terminal row 1..Rows(); the columns map 1:1.
  int ConsoleRow(int terminal_row) const;
  // Where the console's cursor stands on the terminal.
  int CursorRow() const { return cursor_row_; }
  int CursorColumn() const { return cursor_column_; }

 private:
  int rows_ = Console::kRows;
  int columns_ = Console::kColumns;
  int area_rows_ = Console::kRows;  // terminal rows of the caller's area
  int area_top_ = 1;                // console row shown on terminal row 1
  int cursor_row_ = 1;
  int cursor_column_ = 1;
};

}  // namespace pollwick
