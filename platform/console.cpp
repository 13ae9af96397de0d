// The 80x25 console model: cell writing with the PC console's control bytes,
// wrapping and scrolling inside the text window, and the cursor kept in it.
//
// A glyph written into the window's bottom-right cell does not scroll at once:
// the scroll is pending and happens only when the next glyph (or tab blank) is
// written, so a full bottom row followed by CR LF scrolls once, not twice.
// Any explicit cursor placement (Locate, SetWindow, CR, LF, BS, bytes 11, 12
// and 28-31, clearing the window) cancels a pending scroll; the bell does not.
#include "platform/console.h"

#include <algorithm>

namespace pollwick {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kHome = 11;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kRight = 28;
constexpr std::uint8_t kLeft = 29;
constexpr std::uint8_t kUp = 30;
constexpr std::uint8_t kDown = 31;
constexpr std::uint8_t kBlank = ' ';

// Tab stops sit at window columns 2, 10, 18, ...; as 80 is a multiple of 8 the
// grid runs on unbroken across a wrap (column 1 of the next row is "column 81").
bool IsTabStop(int window_column) { return (window_column - 2) % Console::kTabWidth == 0; }

}  // namespace

Console::Console() { cells_.fill(Cell{}); }

void Console::SetWindow(int top, int left, int bottom, int right) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, top, kRows);
  left = std::clamp(left, 1, kColumns);
  right = std::clamp(right, left, kColumns);
  window_ = TextWindow{top, left, bottom, right};
  scroll_pending_ = false;
  const bool inside = row_ >= top && row_ <= bottom && column_ >= left && column_ <= right;
  if (!inside) {
    row_ = top;
    column_ = left;
  }
}

int Console::CursorRow() const { return row_ - window_.top + 1; }
int Console::CursorColumn() const { return column_ - window_.left + 1; }

void Console::Locate(int row, int column) {
  row_ = window_.top + std::clamp(row, 1, WindowRows()) - 1;
  column_ = window_.left + std::clamp(column, 1, WindowColumns()) - 1;
  scroll_pending_ = false;
}

void Console::SetColors(int foreground, int background, bool blink) {
  attribute_ = MakeAttribute(foreground, background, blink);
}

void Console::Write(std::string_view bytes) {
  for (const char ch : bytes) WriteByte(static_cast<std::uint8_t>(ch));
}

void Console::WriteGlyphs(std::string_view bytes) {
  for (const char ch : bytes) PutGlyph(static_cast<std::uint8_t>(ch));
}

void Console::WriteByte(std::uint8_t byte) {
  switch (byte) {
    case kBell:
      ++bells_;
      break;
    case kTab:
      // At most one full stop distance: also ends in a window too narrow for a stop.
      for (int blanks = 0; blanks < kTabWidth; ++blanks) {
        PutGlyph(kBlank);
        if (IsTabStop(CursorColumn())) break;
      }
      break;
    case kHome:
      Locate(1, 1);
      break;
    case kFormFeed:
      ClearWindow();
      break;
    case kRight:
      scroll_pending_ = false;
      if (column_ < window_.right) {
        ++column_;
      } else if (row_ < window_.bottom) {
        ++row_;
        column_ = window_.left;
      }
      break;
    case kLeft:
      scroll_pending_ = false;
      if (column_ > window_.left) {
        --column_;
      } else if (row_ > window_.top) {
        --row_;
        column_ = window_.right;
      }
      break;
    case kUp:
      scroll_pending_ = false;
      if (row_ > window_.top) --row_;
      break;
    case kDown:
      scroll_pending_ = false;
      if (row_ < window_.bottom) ++row_;
      break;
    default:
      PutGlyph(byte);
      break;
  }
}

void Console::CarriageReturn() {
  scroll_pending_ = false;
  column_ = window_.left;
}

void Console::LineFeed() {
  scroll_pending_ = false;
  if (row_ < window_.bottom) {
    ++row_;
  } else {
    ScrollWindowUp();
  }
}

void Console::Backspace() {
  scroll_pending_ = false;
  if (column_ > window_.left) --column_;
}

void Console::ClearWindow() {
  for (int row = window_.top; row <= window_.bottom; ++row) {
    for (int column = window_.left; column <= window_.right; ++column) {
      cells_[Index(row, column)] = Cell{kBlank, attribute_};
    }
  }
  row_ = window_.top;
  column_ = window_.left;
  scroll_pending_ = false;
}

void Console::PutGlyph(std::uint8_t glyph) {
  ResolvePendingScroll();
  cells_[Index(row_, column_)] = Cell{glyph, attribute_};
  if (column_ < window_.right) {
    ++column_;
  } else if (row_ < window_.bottom) {
    ++row_;
    column_ = window_.left;
  } else {
    scroll_pending_ = true;  // the cursor stays on the cell just filled
  }
}

void Console::ScrollWindowUp() {
  for (int row = window_.top; row < window_.bottom; ++row) {
    for (int column = window_.left; column <= window_.right; ++column) {
      cells_[Index(row, column)] = cells_[Index(row + 1, column)];
    }
  }
  for (int column = window_.left; column <= window_.right; ++column) {
    cells_[Index(window_.bottom, column)] = Cell{kBlank, attribute_};
  }
}

void Console::ResolvePendingScroll() {
  if (!scroll_pending_) return;
  scroll_pending_ = false;
  ScrollWindowUp();
  row_ = window_.bottom;
  column_ = window_.left;
}

}  // namespace pollwick
