// The watch socket's two directions. The door sends the console's whole state
// as frames of cells, never terminal bytes: the watcher draws them with its
// own renderer, so nothing on the socket can reach the sysop's terminal as a
// control sequence. The watcher sends F5 as the PC keyboard gives it (0, 63);
// every other byte it sends is ignored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/keys/keyboard.h"
#include "platform/screen/console.h"

namespace pollwick {

// F5 as the watcher sends it and the door's keyboard gives it.
inline constexpr char kF5Bytes[] = {pc_key::kExtended, pc_key::kF5};
inline constexpr std::string_view kF5Key(kF5Bytes, sizeof kF5Bytes);

// One frame: the mark 'S'; the text window's top, left, bottom and right and
// the cursor's screen row and column, one byte each (1-based); 1 when the
// cursor is shown, else 0; the bells rung so far (4 bytes, low first); then
// the 25 x 80 cells row by row, each as its glyph and its attribute.
inline constexpr char kScreenFrameMark = 'S';
inline constexpr std::size_t kScreenFrameHeader = 1 + 4 + 2 + 1 + 4;
inline constexpr std::size_t kScreenFrameSize = kScreenFrameHeader + 2 * Console::kRows * Console::kColumns;

std::string EncodeScreenFrame(const Console& console);

// Reads the door's frames, which may come cut anywhere, into a console.
class ScreenFrameReader {
 public:
  enum class Result {
    kNoFrame,   // no frame ended in these bytes
    kNewFrame,  // the console holds the last frame that ended in them
    kBroken,    // the bytes are no frames (a mark or a value out of range)
  };
  // Once broken, every later call is kBroken too: nothing after it can be
  // told apart.
  Result Take(std::string_view bytes, Console& console);

 private:
  std::string pending_;  // a frame begun and not yet whole
  bool broken_ = false;
};

// Reads a watcher's bytes, which may come cut anywhere.
class WatcherInput {
 public:
  // The F5 presses the bytes complete.
  int Take(std::string_view bytes);

 private:
  bool after_extended_ = false;  // the last byte was 0, the start of an extended key
};

}  // namespace pollwick
