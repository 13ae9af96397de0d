// Whether the caller entering a poll is asked to vote: a poll past its
// closing date shows its results, and one above the caller's security level
// says so; both are looked at without making or changing any file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "booth/config/poll_config.h"
#include "booth/store/vote_store.h"

namespace pollwick {

struct Door;

enum class PollEntry {
  kBallot,      // the caller may vote (or has voted)
  kEnded,       // the closing date has come
  kBelowLevel,  // the caller's level is below the poll's
};

// Judged each time the poll is entered, with the door's clock.
PollEntry JudgeEntry(Door& door, const PollConfig& config);

// "Your vote: <n>) <text>" of the caller's recorded choice; a choice the
// poll no longer has shows only its number.
std::string YourVoteLine(const std::vector<std::string>& items, std::int16_t choice);

// The results page of an ended poll: the closing line above the results,
// the caller's vote below them when there is one, then the press-a-key
// prompt.
void ShowEndedPoll(Door& door, const std::string& press_key_prompt, const PollConfig& config,
                   const std::vector<std::string>& items);

// The caller's vote in a poll looked at without entering it: no lock, no
// file made.
RecordedVote LookAtVote(Door& door, const PollConfig& config);

// The line that the poll is for higher levels, then the press-a-key prompt.
void ShowLevelBar(Door& door, const std::string& press_key_prompt, const PollConfig& config);

}  // namespace pollwick
