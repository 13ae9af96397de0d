// Reading the console model back in tests: a row's glyphs and the cursor.
#pragma once

#include <ostream>
#include <string>

#include "platform/screen/console.h"

namespace pollwick::test_support {

// A screen row's glyphs, trailing blanks cut.
inline std::string RowText(const Console& console, int row) {
  std::string text;
  for (int column = 1; column <= Console::kColumns; ++column) {
    text += static_cast<char>(console.At(row, column).glyph);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct Position {
  int row, column;
  bool operator==(const Position&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "(" << p.row << "," << p.column << ")";
}

inline Position CursorOf(const Console& console) { return {console.CursorRow(), console.CursorColumn()}; }

}  // namespace pollwick::test_support
