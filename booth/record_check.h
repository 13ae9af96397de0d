// What the booth makes sure of before it shows the ballot, so that a caller
// is never thanked for a vote that cannot be stored: the poll's files can be
// written and every report's directory takes a new file.
#pragma once

#include <string>

#include "booth/poll_config.h"

namespace pollwick {

// Writes nothing that stays: a missing file is tested by creating one of the
// door's temporaries in its directory and removing it. The first fault is a
// DoorFailure naming the file. web_directory (POLLWICK_WEB, "" for none)
// must take the poll's web page and JSON as well.
void CheckVoteCanBeRecorded(const PollConfig& config, const std::string& web_directory);

// The web page and JSON of the poll base_name in web_directory: the directory
// exists and takes a new file, and neither name is a directory or a device.
// Nothing is checked when web_directory is "".
void CheckWebFilesCanBeWritten(const std::string& web_directory, const std::string& base_name);

}  // namespace pollwick
