// Where a poll's files are: one directory for every node that runs the poll,
// fixed before anything of the poll is written. It is the directory the door
// runs in when that holds the poll's voter file, tally file or journal (in
// any letter case), as polls have always been found; otherwise the directory
// holding the file the configuration path leads to (its links followed under
// the trust rule), so a poll's files stand beside its configuration whatever
// directory a node is started in. Two directories that both hold some of the
// poll's files would split its votes: that is a fault, and nothing is chosen.
#pragma once

#include <string>

#include "booth/config/poll_config.h"
#include "platform/base/findings.h"

namespace pollwick {

enum class PollDirectoryReason {
  kConfigHere,    // the configuration is in the directory the door runs in
  kFilesHere,     // the directory the door runs in holds the poll's files
  kBesideConfig,  // the directory the door runs in holds none of them
};

struct PollDirectory {
  std::string path;  // as PollConfig::Directory: "" or an absolute path ending in "/"
  PollDirectoryReason reason = PollDirectoryReason::kConfigHere;
  std::string fault;  // the line of the two-directory fault (or of a refused link); "" for none
};

// The poll's directory for the configuration file config_path and the base
// name. A lock file alone in the directory the door runs in decides nothing:
// a note says so.
PollDirectory FindPollDirectory(const std::string& config_path, const std::string& base_name, Findings& findings);

// The same, put on the configuration (its Directory); the fault's line, or
// "". A base name that is no file name places nothing (CheckBaseName faults it).
std::string PlacePoll(const std::string& config_path, PollConfig& config, Findings& findings);

// The directory as the sysop reads it: absolute, without the final "/".
std::string ShownDirectory(const std::string& directory);
// "the poll's files are in DIR, ..." with the reason, for pollwick --check.
std::string PollDirectoryLine(const PollDirectory& directory);

}  // namespace pollwick
