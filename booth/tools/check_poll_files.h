// The poll's files in pollwick --check: their damage and what they hold,
// read under a shared lock and never mended.
#pragma once

#include <string>
#include <vector>

#include "platform/base/findings.h"

namespace pollwick {

// What the door's voter check says of damaged files (read, never mended),
// under a shared lock when the poll has a lock file.
void CheckPollDamage(const std::string& base, Findings& report);
// The counts and records as they stand (under a shared lock when the poll
// has a lock file, so no vote is seen half-way), without the rollback the
// door's voter check would make first.
void CheckPollFiles(const std::string& base, const std::vector<std::string>& items, Findings& report);

}  // namespace pollwick
