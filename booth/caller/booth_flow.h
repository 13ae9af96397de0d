// A booth of several polls: the menu, and for the poll the caller chooses
// either its ballot (the single poll's own steps) or, when the caller has
// voted in it, its results with the caller's vote; then the menu again.
#pragma once

#include <vector>

#include "booth/caller/poll_flow.h"
#include "booth/config/booth_polls.h"

namespace pollwick {

struct Door;

// Ends the run through ExitDoor: leaving the menu is the closing, code 0. A
// poll whose journal this door cannot settle is closed on the way, in the
// run's own copy of the polls.
[[noreturn]] void RunBooth(Door& door, const BoothPrompts& prompts, const PollOptions& options,
                           std::vector<BoothPoll> polls);

}  // namespace pollwick
