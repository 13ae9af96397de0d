// The start-up's steps that fill the caller record: the entry time, the
// command tail and its /L switch, configuration lines 1-4, the local-mode caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/startup/caller_info.h"
#include "door/startup/config_file.h"
#include "platform/clock.h"

namespace pollwick {

// EntryTime and LastActivity from the clock.
void StampEntryTime(CallerInfo& caller, Clock& clock);
// argv[1..] joined by single blanks, leading blanks removed.
std::string CommandTail(int argc, char** argv);
// The tail's words, split at blanks.
std::vector<std::string> CommandWords(std::string_view command_tail);
// A word made only of the switches /L, /U, /S, /R and /C in any letter case,
// such as /S/U; a path like /usr/polls/b.cfg is none.
bool IsSwitchWord(std::string_view word);
// The part of the tail before its first blank.
std::string ConfigFileName(std::string_view command_tail);
// "/L" in a switch word after the configuration file name, so a path such as
// /var/lib/poll.cfg does not switch local mode on.
bool HasLocalSwitch(std::string_view command_tail);
// "/S" (show the caller the results) looked for the same way.
bool HasShowResultsSwitch(std::string_view command_tail);
// "/U" by the same rule: the caller's terminal takes UTF-8.
bool HasUtf8Switch(std::string_view command_tail);
// "/R" the same way: rebuild the reports and end.
bool HasRebuildSwitch(std::string_view command_tail);
// "/C" the same way: a caller who has voted may change the vote.
bool HasChangeVoteSwitch(std::string_view command_tail);
// Opens the configuration file, reads lines 1-4 and leaves it open for the
// voting booth. An unusable drop-file line or kind means local mode, and the
// answer then says why ("" otherwise); fewer than four lines is a DoorFailure.
std::string ReadDoorConfig(CallerInfo& caller, ConfigFile& config, const std::string& path);
// The caller is the sysop at the console.
void SetLocalDefaults(CallerInfo& caller, const DoorSettings& settings);

}  // namespace pollwick
