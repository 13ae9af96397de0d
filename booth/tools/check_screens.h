// The ballot screens in pollwick --check: which caller gets which, and
// whether the list of choices overlaps it.
#pragma once

#include <string>

#include "platform/base/findings.h"

namespace pollwick {

void CheckBallotScreens(const std::string& base, Findings& report);

}  // namespace pollwick
