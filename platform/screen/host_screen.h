// Standard output as the sysop's screen, when it is a terminal: the console
// model mirrored to it by the renderer, laid out for the terminal's size.
#pragma once

#include <optional>

#include "platform/screen/console.h"
#include "platform/screen/screen_layout.h"
#include "platform/screen/terminal_renderer.h"

namespace pollwick {

// The size the terminal on fd says it has; nothing where fd is no terminal.
std::optional<TerminalSize> TerminalSizeOf(int fd);

class HostScreen {
 public:
  explicit HostScreen(int fd);
  ~HostScreen() { Restore(); }
  bool Active() const { return active_; }
  // Writes the changed cells in one write.
  void Flush(const Console& console);
  // The terminal changed its size: the next flush clears it and draws all
  // again, even when the size is back to what it was.
  void Resized() { renderer_.Invalidate(); }
  // Leaves the terminal in order; only writes if something was drawn.
  void Restore();
  // Stop drawing (the caller is on this terminal).
  void Disable();

 private:
  int fd_;
  bool active_ = false;
  bool drawn_ = false;
  TerminalRenderer renderer_;
};

}  // namespace pollwick
