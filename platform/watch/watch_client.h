// pollwick --watch SOCKET: the sysop's view of a node without a local screen.
// Draws the door's screen in this terminal from the cells the door sends,
// fitted to this terminal's size; sends F5 (which ends the call as the local F5 does) and ignores every other
// key but Ctrl-C and Ctrl-\, which leave the view with the call going on. It
// ends when the door ends, and on SIGINT, SIGTERM or SIGHUP.
#pragma once

#include <string>

namespace pollwick {

// The exit code: 0 when the door ended the view or the sysop left it with a
// key, 128 + n when signal n ended it, kFailureExitCode (with one line on
// standard error) when the socket cannot be reached, belongs to a process of
// another user than the watcher's or root's, or carries no watch view.
int RunWatchClient(const std::string& socket_path);

}  // namespace pollwick
