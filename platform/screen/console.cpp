// The 80x25 console model: cell writing with the PC console's control bytes,
// wrapping and scrolling inside the text window, and the cursor kept in it.
//
// A glyph written into the window's bottom-right cell does not scroll at once:
// the scroll is pending and happens only when the next glyph (or tab blank) is
// written, so a full bottom row followed by CR LF scrolls once, not twice.
// Any explicit cursor placement (Locate, SetWindow, CR, LF, BS, bytes 11, 12
// and 28-31, clearing the window) cancels a pending scroll; the bell does not.
#include "platform/screen/console.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace pollwick {

static_assert(std::is_trivially_copyable_v<Cell>, "rows of cells are moved as bytes");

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

static_assert(Console::IsControlByte(kBell) && Console::IsControlByte(kTab) && Console::IsControlByte(kHome) &&
              Console::IsControlByte(kFormFeed) && Console::IsControlByte(kRight) && Console::IsControlByte(kDown));

struct ControlTable {
  bool control[256] = {};
  constexpr ControlTable() {
    for (int byte = 0; byte < 256; ++byte) control[byte] = Console::IsControlByte(static_cast<std::uint8_t>(byte));
  }
};
constexpr ControlTable kControls;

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

void Console::PlaceScreenCursor(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
  scroll_pending_ = false;
}

void Console::SetColors(int foreground, int background, Blink blink) {
  attribute_ = MakeAttribute(foreground, background, blink == Blink::kOn);
}

void Console::Write(std::string_view bytes) {
  const auto* at = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto* const end = at + bytes.size();
  while (at < end) {
    const auto* run_end = at;
    while (run_end < end && !kControls.control[*run_end]) ++run_end;
    if (run_end > at) {
      PutGlyphs(at, static_cast<std::size_t>(run_end - at));
      at = run_end;
    }
    if (at < end) WriteByte(*at++);
  }
}

void Console::WriteGlyphs(std::string_view bytes) {
  PutGlyphs(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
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

// Glyph by glyph as PutGlyph does, a row's stretch at a time.
void Console::PutGlyphs(const std::uint8_t* glyphs, std::size_t count) {
  while (count > 0) {
    ResolvePendingScroll();
    const int columns_left = window_.right - column_ + 1;
    const std::size_t room = static_cast<std::size_t>(columns_left);
    const std::size_t n = std::min(count, room);
    // A local copy: a store to a cell could otherwise change attribute_ for
    // all the compiler knows, which keeps the loop from running wide.
    const std::uint8_t attribute = attribute_;
    Cell* cell = &cells_[Index(row_, column_)];
    for (std::size_t i = 0; i < n; ++i) cell[i] = Cell{glyphs[i], attribute};
    glyphs += n;
    count -= n;
    if (n < room) {
      column_ += static_cast<int>(n);
    } else if (row_ < window_.bottom) {
      ++row_;
      column_ = window_.left;
    } else {
      column_ = window_.right;
      scroll_pending_ = true;  // the cursor stays on the cell just filled
    }
  }
}

void Console::ScrollWindowUp() {
  const int width = window_.right - window_.left + 1;
  if (width == kColumns) {
    // Whole rows lie end to end: one move for the block.
    const auto rows = static_cast<std::size_t>(window_.bottom - window_.top);
    std::memmove(&cells_[Index(window_.top, 1)], &cells_[Index(window_.top + 1, 1)], rows * kColumns * sizeof(Cell));
  } else {
    for (int row = window_.top; row < window_.bottom; ++row) {
      std::memmove(&cells_[Index(row, window_.left)], &cells_[Index(row + 1, window_.left)],
                   static_cast<std::size_t>(width) * sizeof(Cell));
    }
  }
  std::fill_n(&cells_[Index(window_.bottom, window_.left)], width, Cell{kBlank, attribute_});
}

void Console::ResolvePendingScroll() {
  if (!scroll_pending_) return;
  scroll_pending_ = false;
  ScrollWindowUp();
  row_ = window_.bottom;
  column_ = window_.left;
}

}  // namespace pollwick
