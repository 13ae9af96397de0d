// The poll's files in pollwick --check: their damage and what they hold,
// read under a shared lock and never mended.
#pragma once

#include <string>
#include <vector>

#include "platform/base/findings.h"

namespace pollwick {

struct BoothPoll;

// The journal as the door's voter check reads it (read, never settled), then
// what the voter check says of damaged files, under a shared lock when the
// poll has a lock file. False when the journal stops the poll: a fault of a
// single poll; in a booth (booth_poll) the poll is closed, as the door says.
bool CheckPollDamage(const std::string& base, Findings& report, const BoothPoll* booth_poll = nullptr);
// The counts and records as they stand (under a shared lock when the poll
// has a lock file, so no vote is seen half-way), without the rollback the
// door's voter check would make first.
void CheckPollFiles(const std::string& base, const std::vector<std::string>& items, Findings& report);

}  // namespace pollwick
