// Turns the console model into terminal bytes for a terminal of a given size:
// CP437 glyphs as UTF-8, attributes as 16-colour SGR with blink, only the
// cells that changed. It holds no global state, so one renderer can serve each
// terminal that shows the console.
#pragma once

#include <string>

#include "platform/screen/console.h"
#include "platform/screen/screen_layout.h"

namespace pollwick {

class TerminalRenderer {
 public:
  // Bytes that bring a terminal of this size from the last frame to the
  // console's state, laid out as ScreenLayout says. The first frame, and the
  // first after a change of size, clears the terminal and draws every row.
  std::string Render(const Console& console, TerminalSize size = {});
  // Bytes that leave the terminal in order: attributes reset, cursor shown,
  // on the line below the door's screen, the status line erased.
  std::string RestoreSequence() const;
  // Forget the last frame, so the next one is drawn in full.
  void Invalidate() { drawn_ = false; }

 private:
  struct Frame;
  void ClearTerminal(Frame& frame);
  void DrawChangedCells(const Console& console, const ScreenLayout& layout, Frame& frame);
  void PlaceCursor(const Console& console, const ScreenLayout& layout, Frame& frame) const;

  bool drawn_ = false;
  TerminalSize shown_size_{};
  int shown_rows_ = Console::kRows;
  int status_rows_ = 0;  // the shown rows at the bottom that are below the text window
  // The terminal's cells as last drawn, by terminal row and column.
  Cell shown_[Console::kRows][Console::kColumns]{};
  int shown_row_ = 0;
  int shown_column_ = 0;
  bool shown_cursor_visible_ = true;
  unsigned bells_ = 0;
};

}  // namespace pollwick
