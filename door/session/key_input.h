// Key input from the local keyboard and the caller at once. Every wait is a
// loop around PollKeys, which also enforces F5, the carrier and the limits,
// and every wait takes one key per step.
#pragma once

#include <string>
#include <string_view>

namespace pollwick {

struct Door;

// Takes in what the local keyboard and the caller have sent (local keys
// first) and answers the oldest key not yet taken; "" when none is there.
// One key per call, however the bytes arrived together.
std::string PollKeys(Door& door);
// One poll of a wait that is the door's and not the caller's: F5, the
// carrier, the signals and the time limit act as in PollKeys, every key typed
// is thrown away, and the idle limit is held off (the caller waits for the
// door, not the door for the caller).
void PollDiscardingKeys(Door& door);
// Polls until a key comes, blocking between empty polls.
std::string WaitForKeys(Door& door);
// Throws away every key typed so far, queued or waiting.
void FlushInput(Door& door);
// Enter: CR, which the CR LF and CR NUL that terminals and telnet send for
// the key have already become.
bool IsEnterKey(std::string_view key);
void WaitAnyKey(Door& door, std::string_view prompt);

}  // namespace pollwick
