// One poll for the one caller on line: the configuration, the voter check,
// the ballot, the vote, the reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pollwick {

struct Door;

struct BoothPrompts {
  std::string PressKeyPrompt;
};

struct PollConfig;

// What the sysop switched on in the command tail and the environment.
struct PollOptions {
  bool ShowResults = false;    // /S: the caller sees the results before the closing
  bool MayChangeVote = false;  // /C: a caller who has voted may vote again in place of the old vote
  // POLLWICK_WEB: where the web page and JSON go, and the index of the polls
  // published there; "" for none
  std::string WebDirectory;
};

enum class BallotKind {
  kNewVote,
  kChangedVote,  // replaces the caller's recorded vote
};

enum class BallotEnd {
  kStored,
  kRecordedElsewhere,  // another node recorded the caller meanwhile; nothing was written
};

// Screen column of the ballot list for entries of width `longest`, never left
// of column 1.
std::int16_t MenuColumn(std::size_t longest);

// The ballot of a poll with its choices, for a caller who may vote in it:
// the writability checks, the ballot screen and list, the thanks and the
// pause, the recording and the reports, and with /S the results. Returns
// once all that is done; the kit's limits and signals may end the run on
// the way.
BallotEnd RunBallot(Door& door, const BoothPrompts& prompts, const PollOptions& options, const PollConfig& config,
                    const std::vector<std::string>& items, BallotKind kind = BallotKind::kNewVote);

// Ends the run through ExitDoor on every path.
[[noreturn]] void RunPoll(Door& door, const BoothPrompts& prompts, const PollOptions& options = {});

}  // namespace pollwick
