// ANSI sequences for the caller. Every builder returns "" when the caller has no
// ANSI, so one text expression serves both kinds of caller.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen/console.h"

namespace pollwick {

std::string AnsiReset(bool ansi);
std::string AnsiLocate(bool ansi, std::int16_t row, std::int16_t column);
std::string AnsiCursorUp(bool ansi, std::int16_t n);
std::string AnsiCursorDown(bool ansi, std::int16_t n);
std::string AnsiColor(bool ansi, std::int16_t foreground, std::int16_t background);
std::string AnsiBlink(bool ansi);

// The console's current attribute, which is also the record of the caller's
// current colours.
std::int16_t CurrentForeground(const Console& console);
std::int16_t CurrentBackground(const Console& console);
bool CurrentBlink(const Console& console);

// The caller's colours as the getters read them, to be sent again later.
struct SavedColor {
  std::int16_t foreground;
  std::int16_t background;
  bool blink;
};
SavedColor CurrentColor(const Console& console);
// AnsiColor of the saved colours, then AnsiBlink when they blinked.
std::string AnsiSavedColor(bool ansi, const SavedColor& color);

}  // namespace pollwick
