// Everything the door shows goes through PrintText: to the caller over the
// caller's line, and to the local console through the ANSI interpreter.
#pragma once

#include <string_view>

#include "door/text/line_end.h"

namespace pollwick {

struct Door;

// A text the line has not taken whole when the time limit comes ends the run
// there (TimeExpired).
void PrintText(Door& door, LineEnd end, std::string_view text);
// The last words of a forced ending: the console shows them, the caller gets
// what the line takes at once, since no wait is allowed any more.
void PrintTextWithoutWaiting(Door& door, std::string_view text);

}  // namespace pollwick
