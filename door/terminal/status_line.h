// The sysop's two-row status line under the text window, and the time limits it
// shows: minutes left counted down, the time limit and the idle limit.
#pragma once

#include <string>

namespace pollwick {

struct Door;

void CheckSessionTime(Door& door);
void DrawStatusLine(Door& door);
void ClearScreen(Door& door);
// Trailing blanks removed, then padded with blanks or cut to exactly width.
std::string PadRight(std::string text, int width);
// A number in decimal with a leading blank when it is not negative, as the
// status line and the reports' legend write it.
std::string SignedNumberText(int value);

}  // namespace pollwick
