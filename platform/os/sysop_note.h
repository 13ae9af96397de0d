// A line for the sysop about something that will surprise him but does not
// end the run: "pollwick: " and the text on standard error.
#pragma once

#include <string_view>

namespace pollwick {

// text has no "pollwick: " and no line end.
void NoteForSysop(std::string_view text);

}  // namespace pollwick
