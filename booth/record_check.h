// What the booth makes sure of before it shows the ballot, so that a caller
// is never thanked for a vote that cannot be stored: the poll's files can be
// written and every report's directory takes a new file.
#pragma once

#include "booth/poll_config.h"
#include "platform/base/findings.h"

namespace pollwick {

// Writes nothing: an existing file is opened for writing and closed, a
// missing one's directory is shown to take an unnamed file. Each file is a
// finding: ok, or a fault naming it (the door's findings end the run at the
// first).
void CheckVoteCanBeRecorded(const PollConfig& config, Findings& findings);

}  // namespace pollwick
