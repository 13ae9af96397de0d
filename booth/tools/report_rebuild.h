// `pollwick <config> /R`: the sysop rebuilds the four reports from the poll's
// voter and tally files, for instance after a full disk kept them behind.
// No drop file is read, no caller is served and nothing is drawn.
#pragma once

#include <string>

#include "platform/clock.h"

namespace pollwick {

// Reads the configuration (lines 5-24), then rewrites the reports under the
// poll's lock, dated today, and with a web_directory (POLLWICK_WEB, "" for
// none) the poll's web page and JSON after them. False when an ending signal
// came while waiting for the lock (nothing is written). A fault is a
// DoorFailure naming it; a web directory that cannot take the files is found
// before anything is written.
bool RebuildReports(const std::string& config_name, Clock& clock, const std::string& web_directory);

}  // namespace pollwick
