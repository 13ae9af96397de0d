// The ballot screens in pollwick --check: which caller gets which, and
// whether the list of choices overlaps it.
#pragma once

#include <string>

#include "booth/config/poll_config.h"
#include "platform/base/findings.h"

namespace pollwick {

void CheckBallotScreens(const PollConfig& poll, Findings& report);

}  // namespace pollwick
