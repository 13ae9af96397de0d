// The whole of a console model's state as one comparable value, for tests that
// drive two consoles different ways and expect the same screen.
#pragma once

#include <array>
#include <ostream>

#include "platform/screen/console.h"

namespace pollwick::test_support {

struct ConsoleState {
  explicit ConsoleState(const Console& console)
      : window(console.Window()),
        row(console.ScreenCursorRow()),
        column(console.ScreenCursorColumn()),
        scroll_pending(console.SaveCursorPlace().scroll_pending),
        attribute(console.Attribute()),
        bells(console.BellCount()) {
    for (int r = 1; r <= Console::kRows; ++r) {
      for (int c = 1; c <= Console::kColumns; ++c) cells[Index(r, c)] = console.At(r, c);
    }
  }
  bool operator==(const ConsoleState&) const = default;

  static int Index(int row, int column) { return (row - 1) * Console::kColumns + (column - 1); }

  std::array<Cell, Console::kRows * Console::kColumns> cells{};
  TextWindow window;
  int row, column;
  bool scroll_pending;
  int attribute;
  unsigned bells;
};

// The cursor, the attribute, the bells and a hash of the cells: enough to tell
// two states apart in a failure message without printing two screens.
inline std::ostream& operator<<(std::ostream& out, const ConsoleState& state) {
  out << "cursor (" << state.row << "," << state.column << ")" << (state.scroll_pending ? " scroll pending" : "")
      << " attribute " << state.attribute << " bells " << state.bells << " cells:";
  unsigned long hash = 0;
  for (const Cell& cell : state.cells) hash = hash * 1000003u + cell.glyph * 256u + cell.attribute;
  return out << " hash " << hash;
}

}  // namespace pollwick::test_support
