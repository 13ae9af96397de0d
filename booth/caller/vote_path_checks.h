// What the booth makes sure of before it shows the ballot, so that a caller
// is never thanked for a vote that cannot be stored: no file of the poll is
// reached through a link someone else may have planted, the poll's files can
// be written and every report's directory takes a new file.
#pragma once

#include <string>

#include "booth/config/poll_config.h"
#include "platform/base/findings.h"

namespace pollwick {

// Before anything of the poll is opened: every path the vote writes (the
// poll's four files, the reports, and the web page and JSON in web_directory
// unless it is "") and the ballot screens pass the trust rule, the poll's
// files and screens with owners it trusts, or a FileSafetyFault names the
// first that does not, with nothing created: a fault (the door's findings
// throw it as a DoorFailure). A directory among them that others may write
// is a note, once.
void CheckPollPathsAreSafe(const PollConfig& config, const std::string& web_directory, Findings& findings);

// How a file is shown to take a write: by opening it for writing (a missing
// one's directory by taking an unnamed file), as the door does before the
// ballot, or by the rights alone, opening nothing for writing and making
// nothing, as pollwick --check does.
enum class WriteProbe { kByOpening, kByRights };

// Writes nothing: an existing file is opened for writing and closed, a
// missing one's directory is shown to take an unnamed file (or both are
// judged by their rights). Each file is a finding: ok, or a fault naming it
// (the door's findings end the run at the first). web_directory
// (POLLWICK_WEB, "" for none) must take the poll's web page and JSON as well.
void CheckVoteCanBeRecorded(const PollConfig& config, const std::string& web_directory, Findings& findings,
                            WriteProbe probe = WriteProbe::kByOpening);

// The web page and JSON of the poll base_name in web_directory: the directory
// exists and takes a new file, and neither name is a directory or a device
// (a FileSafetyFault). Nothing is checked when web_directory is "".
void CheckWebFilesCanBeWritten(const std::string& web_directory, const std::string& base_name);

}  // namespace pollwick
