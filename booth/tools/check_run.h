// pollwick --check <config> [<config> ...] [switches]: the door's own
// start-up checks, run in read-only mode from the directory and with the
// environment the BBS would give the door, printed for the sysop. No
// caller's line is opened and nothing is written.
#pragma once

#include <string>
#include <vector>

namespace pollwick {

// The arguments after --check; 0 with no fault, 10 with one or more.
int RunCheck(const std::vector<std::string>& arguments);

}  // namespace pollwick
