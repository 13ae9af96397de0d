// pollwick --watch SOCKET: the sysop's view of a node without a local screen.
// Mirrors the door's frames in this terminal, sends F5 (which ends the call as
// the local F5 does) and ignores every other key; ends when the door ends.
#pragma once

#include <string>

namespace pollwick {

// The exit code: 0 when the door ended the view, kFailureExitCode when the
// socket cannot be reached (with one line on standard error).
int RunWatchClient(const std::string& socket_path);

}  // namespace pollwick
