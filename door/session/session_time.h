// The time limits of the call: the minutes the BBS granted, counted down on the
// status line, and the idle limit. Both end the run with a message to the caller.
#pragma once

#include <cstdint>

namespace pollwick {

struct CallerInfo;
struct Door;

// Seconds since midnight from one reading of the clock, hour 24 read as 0.
std::int32_t SecondsOfDay(Door& door);
// Counts the minutes left down, redrawing the status line when the count
// falls, and ends the run when the time or the idle limit is reached.
void CheckSessionTime(Door& door);
// The same for the time limit alone, for a wait that is not for keys (sending
// to a full line, another node's hold of the poll's lock): the idle limit
// counts keys the door cannot take then.
void CheckTimeLimit(Door& door);
// The seconds from entry after which the time limit ends the call: the
// minutes left at entry times 60 (the count reaching 0), 59 when the count
// starts at 0 (a grant of one minute), none when it starts below 0.
std::int32_t TimeLimitSeconds(const CallerInfo& caller);
// Whether the time limit has come, changing nothing.
bool TimeIsUp(Door& door);
[[noreturn]] void TimeExpired(Door& door);
[[noreturn]] void IdleTimeout(Door& door);

}  // namespace pollwick
