// What the booth makes sure of before it shows the ballot, so that a caller
// is never thanked for a vote that cannot be stored: the poll's files can be
// written and every report's directory takes a new file.
#pragma once

#include "booth/poll_config.h"

namespace pollwick {

// Writes nothing that stays: a missing file is tested by creating one of the
// door's temporaries in its directory and removing it. The first fault is a
// DoorFailure naming the file.
void CheckVoteCanBeRecorded(const PollConfig& config);

}  // namespace pollwick
