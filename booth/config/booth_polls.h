// The polls of a booth, each read from its own configuration file: lines 8-24
// as for a single poll (lines 1-7 belong to the node and are read only from
// the first file, by the start-up). A poll that cannot run is kept in the
// list as closed, with the reason for the sysop; faults that make the whole
// booth unsafe end the run before the caller's line is used.
#pragma once

#include <string>
#include <vector>

#include "booth/config/poll_config.h"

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

// The sysop's notes of a booth's set-up: a word of the command line that is
// neither a switch nor a file, and a poll that is closed (with its reason).
std::string IgnoredWordNote(const std::string& word);
std::string ClosedPollNote(const BoothPoll& poll);
// Poll i is closed and its note is the booth's to give (an unreadable first
// file is the start-up's to report).
bool IsClosedPollToNote(const std::vector<BoothPoll>& polls, std::size_t i);

}  // namespace pollwick
