// What a watcher sends the door on the watch socket: F5 as the PC keyboard
// gives it (0, 63), and its terminal's size as ESC [ 8 ; rows ; columns t, the
// form a terminal reports its window size in, at connect and after each change
// of size. No byte of a size report is 0 or 63, so the two never mix.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/keys/keyboard.h"
#include "platform/screen/screen_layout.h"

namespace pollwick {

// F5 as the watcher sends it and the door's keyboard gives it.
inline constexpr char kF5Bytes[] = {pc_key::kExtended, pc_key::kF5};
inline constexpr std::string_view kF5Key(kF5Bytes, sizeof kF5Bytes);

std::string SizeReport(TerminalSize size);

// Reads a watcher's bytes, which may come cut anywhere; every other byte is
// ignored.
class WatcherInput {
 public:
  struct Messages {
    int f5_presses = 0;
    // The last size reported in these bytes, if any.
    std::optional<TerminalSize> size;
  };
  Messages Take(std::string_view bytes);

 private:
  bool after_extended_ = false;  // the last byte was 0, the start of an extended key
  std::string report_;           // a size report begun and not yet ended
};

}  // namespace pollwick
