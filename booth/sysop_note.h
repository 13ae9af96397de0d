// Lines for the sysop about the booth's set-up (ignored words, closed polls):
// "pollwick: " and the text on standard error. They are held while the
// door's screens are drawn, so none tears them, and written when the
// terminal is restored.
#pragma once

#include <string>

namespace pollwick {

void NoteForSysop(const std::string& text);
// Writes the lines held so far; main calls it once the terminal is restored.
void ReleaseSysopNotes();

}  // namespace pollwick
