// Notes for the sysop about the run (not faults): one line each, written on
// the sysop's channel once the door's screen is done with, each starting
// "pollwick: ".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pollwick {

void NoteForSysop(std::string_view line);
// The notes so far, oldest first; the list is empty afterwards.
std::vector<std::string> TakeSysopNotes();

}  // namespace pollwick
