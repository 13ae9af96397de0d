// The sysop's two-row status line under the text window: who is on, since
// when, over what connection, and the minutes left.
#pragma once

#include <string>

namespace pollwick {

struct Door;

void DrawStatusLine(Door& door);
void ClearScreen(Door& door);

}  // namespace pollwick
