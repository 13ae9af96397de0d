// pollwick --watch SOCKET: the sysop's view of a node without a local screen.
// Mirrors the door's frames in this terminal, drawn by the door to fit it,
// sends F5 (which ends the call as the local F5 does) and ignores every other
// key but Ctrl-C and Ctrl-\, which leave the view with the call going on. It
// ends when the door ends, and on SIGINT, SIGTERM or SIGHUP.
#pragma once

#include <string>

namespace pollwick {

// The exit code: 0 when the door ended the view or the sysop left it with a
// key, 128 + n when signal n ended it, kFailureExitCode when the socket
// cannot be reached (with one line on standard error).
int RunWatchClient(const std::string& socket_path);

}  // namespace pollwick
