// Everything the door shows goes through PrintText: to the caller over the
// caller's line, and to the local console through the ANSI interpreter.
#pragma once

#include <string_view>

#include "door/session/send_text.h"
#include "door/text/line_end.h"

namespace pollwick {

struct Door;

// A text the line has not taken whole when the time limit comes ends the run
// there (TimeExpired).
void PrintText(Door& door, LineEnd end, std::string_view text);
// As PrintText of `text`, with `caller_only` sent to the caller right after
// it in the same write: bytes that make the caller's terminal do what the
// console model already did with `text`.
void PrintTextWithCallerBytes(Door& door, std::string_view text, std::string_view caller_only);
// As PrintText without a line end, for the words that end a call: the
// caller gets what the line takes at once, so a caller who stopped reading
// cannot hold up the end.
Taken PrintTextWithoutWaiting(Door& door, std::string_view text);

}  // namespace pollwick
