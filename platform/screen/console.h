// The local PC text screen as an in-memory model: 80x25 cells of (CP437 byte,
// attribute), a cursor, a text window and the current attribute. Everything the
// door shows the sysop is written here; a renderer mirrors it to a host terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/screen/attribute.h"

namespace pollwick {

// Whether the console shows its cursor (hidden while the status line is drawn).
enum class Cursor { kHidden, kShown };

struct Cell {
  std::uint8_t glyph = ' ';
  std::uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

// The text window in screen coordinates, 1-based and inclusive.
struct TextWindow {
  int top = 1;
  int left = 1;
  int bottom = 25;
  int right = 80;
  bool operator==(const TextWindow&) const = default;
};

class Console {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kTabWidth = 8;

  Console();

  // Window in screen coordinates; the cursor keeps its screen place when it
  // lies inside the new window, otherwise it goes to the window's top left.
  void SetWindow(int top, int left, int bottom, int right);
  TextWindow Window() const { return window_; }
  int WindowRows() const { return window_.bottom - window_.top + 1; }
  int WindowColumns() const { return window_.right - window_.left + 1; }

  // Cursor row and column inside the window, 1-based.
  int CursorRow() const;
  int CursorColumn() const;
  // Puts the cursor inside the window; values outside it are clamped.
  void Locate(int row, int column);
  // The cursor's place with a scroll that may be waiting on it, so that a
  // writer who borrows the cursor (the status line) can give it back as it was.
  struct CursorPlace {
    int row = 1;
    int column = 1;
    bool scroll_pending = false;
  };
  CursorPlace SaveCursorPlace() const { return {CursorRow(), CursorColumn(), scroll_pending_}; }
  void RestoreCursorPlace(const CursorPlace& place) {
    Locate(place.row, place.column);
    scroll_pending_ = place.scroll_pending;
  }
  void SetCursor(Cursor cursor) { cursor_visible_ = cursor == Cursor::kShown; }
  bool CursorVisible() const { return cursor_visible_; }

  std::uint8_t Attribute() const { return attribute_; }
  void SetAttribute(std::uint8_t attribute) { attribute_ = attribute; }
  // Foreground 0-15, background 0-7, blink (MakeAttribute).
  void SetColors(int foreground, int background, Blink blink = Blink::kOff);

  // Writes bytes at the cursor in the current attribute, with the console's
  // control bytes: 7 bell, 9 tab, 11 home, 12 clear window, 28-31 cursor
  // right/left/up/down. Every other byte, 8, 10, 13 and 27 included, is a glyph.
  void Write(std::string_view bytes);
  void WriteByte(std::uint8_t byte);
  // Writes every byte as its glyph, control bytes included, so no text from
  // outside (a caller's name) can act on the screen. For bytes holding none
  // of the control bytes this is Write, without looking at each byte again.
  void WriteGlyphs(std::string_view bytes);
  // The bytes Write acts on instead of showing them (bell, tab, home, form
  // feed, the four cursor moves).
  static constexpr bool IsControlByte(std::uint8_t byte) {
    return byte == 7 || byte == 9 || byte == 11 || byte == 12 || (byte >= 28 && byte <= 31);
  }

  // The three moves the ANSI interpreter makes for CR, LF and BS.
  void CarriageReturn();
  void LineFeed();
  void Backspace();

  // Clears the window to blanks in the current attribute; cursor to top left.
  void ClearWindow();

  // Screen coordinates, 1-based.
  const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
  // Screen-coordinate cursor place, for the renderer.
  int ScreenCursorRow() const { return row_; }
  int ScreenCursorColumn() const { return column_; }
  // Bells rung so far; the renderer sounds the new ones.
  unsigned BellCount() const { return bells_; }

  // For a copy of a console held elsewhere (a watcher's of the door's): the
  // cell, the cursor's screen place (clamped to the screen) and the bells as
  // the original has them.
  void SetCell(int row, int column, Cell cell) { cells_[Index(row, column)] = cell; }
  void PlaceScreenCursor(int row, int column);
  void SetBellCount(unsigned bells) { bells_ = bells; }

 private:
  static int Index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  void PutGlyph(std::uint8_t glyph);
  void PutGlyphs(const std::uint8_t* glyphs, std::size_t count);
  void ScrollWindowUp();
  void ResolvePendingScroll();

  std::array<Cell, kRows * kColumns> cells_{};
  TextWindow window_{};
  int row_ = 1;  // screen coordinates
  int column_ = 1;
  bool scroll_pending_ = false;  // bottom-right cell filled, scroll waits for the next glyph
  bool cursor_visible_ = true;
  std::uint8_t attribute_ = 0x07;
  unsigned bells_ = 0;
};

}  // namespace pollwick
