// Which console row each terminal row shows, and where the cursor stands, for
// terminals of every kind of size.
#include "platform/screen/screen_layout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/screen/console.h"

namespace pollwick {
namespace {

// Console rows first..last.
std::vector<int> Span(int first, int last) {
  // Both ends are included; with last below first the result is empty.
  std::vector<int> rows;
  for (int row = first; row <= last; ++row) rows.push_back(row);
  return rows;
}

// Takes a by value, so the left operand is extended as a copy and the tables below can chain two
// spans: Span(1, 22) + Span(24, 25) skips console row 23.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ScreenLayout, MapsConsoleRowsAndCursorForEachSize) {
  struct Case {
    const char* name;
    TerminalSize size;
    int window_bottom;  // 23 once the status line is drawn, 25 before
    int cursor_row, cursor_column;
    int columns;
    std::vector<int> rows;  // console row on each terminal row
    int terminal_cursor_row, terminal_cursor_column;
  };
  // For 60x20 with the cursor on 21: the window ends at 23, so 25 - 23 = 2 rows are pinned and 18
  // are left for the area; its top is 21 - 18 + 1 = 4, which shows rows 4-21 and puts the cursor
  // on terminal row 18. With one row, min(2, 0) pins nothing and the cursor's row wins.
  const Case cases[] = {
      {"the PC screen", {25, 80}, 23, 10, 40, 80, Span(1, 25), 10, 40},
      {"bigger: top left as it is", {30, 100}, 23, 23, 80, 80, Span(1, 25), 23, 80},
      {"size unknown", {0, 0}, 23, 5, 5, 80, Span(1, 25), 5, 5},
      {"narrow but tall: cut only", {40, 60}, 23, 3, 75, 60, Span(1, 25), 3, 60},
      {"one row short, cursor high", {24, 80}, 23, 4, 1, 80, Span(1, 22) + Span(24, 25), 4, 1},
      {"one row short, cursor on 23", {24, 80}, 23, 23, 1, 80, Span(2, 23) + Span(24, 25), 22, 1},
      {"60x20, cursor on 21", {20, 60}, 23, 21, 51, 60, Span(4, 21) + Span(24, 25), 18, 51},
      {"60x20, cursor past the width", {20, 60}, 23, 9, 70, 60, Span(1, 18) + Span(24, 25), 9, 60},
      {"before the status line", {20, 80}, 25, 25, 1, 80, Span(6, 25), 20, 1},
      {"two rows: the cursor's and the last", {2, 10}, 23, 12, 3, 10, Span(12, 12) + Span(25, 25), 1, 3},
      {"one cell: the cursor's", {1, 1}, 23, 7, 9, 1, Span(7, 7), 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Console console;
    console.SetWindow(1, 1, c.window_bottom, 80);
    console.Locate(c.cursor_row, c.cursor_column);
    const ScreenLayout layout(console, c.size);
    EXPECT_EQ(layout.Columns(), c.columns);
    // A wrong row count ends the whole test here, so the cases after it are not run; the other
    // checks let the loop go on.
    ASSERT_EQ(layout.Rows(), static_cast<int>(c.rows.size()));
    std::vector<int> shown;
    for (int row = 1; row <= layout.Rows(); ++row) shown.push_back(layout.ConsoleRow(row));
    EXPECT_EQ(shown, c.rows);
    EXPECT_EQ(layout.CursorRow(), c.terminal_cursor_row);
    EXPECT_EQ(layout.CursorColumn(), c.terminal_cursor_column);
  }
}

}  // namespace
}  // namespace pollwick
