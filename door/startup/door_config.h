// The start-up's own steps: the entry time, the command tail and its /L
// switch, configuration lines 1-4, the local-mode caller and the usage screen.
#pragma once

#include <string>
#include <string_view>

namespace pollwick {

struct Door;

// EntryTime and LastActivity from the clock.
void StampEntryTime(Door& door);
// argv[1..] joined by single blanks, leading blanks removed.
std::string CommandTail(int argc, char** argv);
// The part of the tail before its first blank.
std::string ConfigFileName(std::string_view command_tail);
// "/L" in any case after the configuration file name, so a path such as
// /var/lib/poll.cfg does not switch local mode on.
bool HasLocalSwitch(std::string_view command_tail);
// Opens the configuration file, reads lines 1-4 and leaves it open for the
// voting booth. An unusable drop-file line or kind means local mode; fewer
// than four lines is a DoorFailure.
void ReadDoorConfig(Door& door, const std::string& path);
// The caller is the sysop at the console.
void SetLocalDefaults(Door& door);
// The usage screen on the local console, then the end of the run with code 0.
[[noreturn]] void ShowUsage(Door& door);

}  // namespace pollwick
