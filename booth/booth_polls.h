// The polls of a booth, each read from its own configuration file: lines 8-24
// as for a single poll (lines 1-7 belong to the node and are read only from
// the first file, by the start-up). A poll that cannot run is kept in the
// list as closed, with the reason for the sysop; faults that make the whole
// booth unsafe end the run before the caller's line is used.
#pragma once

#include <string>
#include <vector>

#include "booth/poll_config.h"

namespace pollwick {

inline constexpr std::size_t kMostBoothPolls = 20;

struct BoothPoll {
  std::string config_path;
  PollConfig config;
  std::vector<std::string> items;  // " " + text + " ", as for a single poll
  std::string closed_reason;       // empty for a poll the caller can choose
  bool readable = false;           // the configuration file could be read
  std::vector<std::string> notes;  // lines for the sysop: faults a poll with votes runs on with

  bool IsOpen() const { return closed_reason.empty(); }
};

// One poll's configuration file; an unreadable file or a configuration fault
// gives a closed poll.
BoothPoll LoadBoothPoll(const std::string& config_path);

// Every file's poll, in command-line order. More than kMostBoothPolls files,
// or two polls whose base names differ only in letter case (they would share
// their files), is a DoorFailure naming them.
std::vector<BoothPoll> LoadBoothPolls(const std::vector<std::string>& config_files);

}  // namespace pollwick
