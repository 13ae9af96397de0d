// What the booth makes sure of before it shows the ballot, so that a caller
// is never thanked for a vote that cannot be stored: no file of the poll is
// reached through a link someone else may have planted, the poll's files can
// be written and every report's directory takes a new file.
#pragma once

#include <functional>
#include <string>

#include "booth/poll_config.h"

namespace pollwick {

// Before anything of the poll is opened: every path the vote writes (the
// poll's four files, the reports, and the web page and JSON in web_directory
// unless it is "") passes the trust rule, or a FileSafetyFault names the first
// that does not, with nothing created. A directory among them that others may
// write is named to the sysop once.
using SysopNote = std::function<void(const std::string&)>;
void CheckPollPathsAreSafe(const PollConfig& config, const std::string& web_directory, const SysopNote& note);

// Writes nothing that stays: a missing file is tested by creating one of the
// door's temporaries in its directory and removing it. The first fault is a
// DoorFailure naming the file. web_directory (POLLWICK_WEB, "" for none)
// must take the poll's web page and JSON as well.
void CheckVoteCanBeRecorded(const PollConfig& config, const std::string& web_directory);

// The web page and JSON of the poll base_name in web_directory: the directory
// exists and takes a new file, and neither name is a directory or a device
// (a FileSafetyFault). Nothing is checked when web_directory is "".
void CheckWebFilesCanBeWritten(const std::string& web_directory, const std::string& base_name);

}  // namespace pollwick
