// Turns the console model into terminal bytes: CP437 glyphs as UTF-8,
// attributes as 16-colour SGR with blink, only the cells that changed.
#pragma once

#include <string>

#include "platform/console.h"

namespace pollwick {

class TerminalRenderer {
 public:
  // Bytes that bring the terminal from the last frame to the console's state.
  // The first frame clears the terminal and draws all 25 rows.
  std::string Render(const Console& console);
  // Bytes that leave the terminal in order: attributes reset, cursor shown,
  // on the line below the door's screen.
  std::string RestoreSequence() const;
  // Forget the last frame, so the next one is drawn in full.
  void Invalidate() { drawn_ = false; }

 private:
  bool drawn_ = false;
  Cell shown_[Console::kRows][Console::kColumns]{};
  int shown_row_ = 0;
  int shown_column_ = 0;
  bool shown_cursor_visible_ = true;
  unsigned bells_ = 0;
};

}  // namespace pollwick
