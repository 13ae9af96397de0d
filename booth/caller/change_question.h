// The question a caller who has voted is asked when the sysop lets votes be
// changed (/C): "Change your vote? (Y/N) ".
#pragma once

namespace pollwick {

struct Door;

inline constexpr char kChangeVoteQuestion[] = "Change your vote? (Y/N) ";

// Shows the question where the cursor stands and waits (the kit's limits
// hold): true for Y or y, false for N, n or Enter; other keys are ignored.
bool AskToChangeVote(Door& door);

}  // namespace pollwick
