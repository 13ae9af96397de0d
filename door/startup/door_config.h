// The start-up's steps that fill the caller record: the entry time, the
// command tail and its /L switch, configuration lines 1-4, the local-mode caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/startup/caller_info.h"
#include "door/startup/config_file.h"
#include "door/startup/drop_file_word.h"
#include "platform/base/findings.h"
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
// In read-only mode an empty drop file is not deleted (kRun deletes it, as
// IsValidFile does).
std::string ReadDoorConfig(CallerInfo& caller, ConfigFile& config, const std::string& path,
                           CheckMode mode = CheckMode::kRun);
// The same with the drop file a /D: word names in place of line 1, whose
// value is then not used. The kind is the one the file's name tells, else
// line 2's (a note when line 2 says another). A file that cannot be used, or
// one of no kind, is a fault (never local mode), and so false; in read-only
// mode a file not there yet is a note (the BBS writes it at each call), and
// also false. Findings' faults are the caller's to act on.
bool ReadDoorConfig(CallerInfo& caller, ConfigFile& config, const std::string& path, const DropFileWord& named,
                    CheckMode mode, Findings& findings);
// MinutesLeft capped by DoorMinutesCap, and SecondsLeft from it; in local
// mode the sysop's defaults.
void SetTimeLimit(CallerInfo& caller, const DoorSettings& settings);
// The caller is the sysop at the console.
void SetLocalDefaults(CallerInfo& caller, const DoorSettings& settings);

}  // namespace pollwick
