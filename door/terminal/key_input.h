// Key input from the local keyboard and the caller at once. Every wait is a
// loop around PollKeys, which also enforces F5, the carrier and the limits.
#pragma once

#include <string>
#include <string_view>

namespace pollwick {

struct Door;

// Local keys first, then the caller's bytes; "" when nothing waits.
std::string PollKeys(Door& door);
// Polls until something arrives, blocking between empty polls.
std::string WaitForKeys(Door& door);
void FlushInput(Door& door);
// Enter as one poll brings it: CR, or the CR LF and CR NUL that terminals set
// to send a line end, and telnet, give for the same key.
bool IsEnterKey(std::string_view keys);
void WaitAnyKey(Door& door, std::string_view prompt);

}  // namespace pollwick
