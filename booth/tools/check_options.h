// What --check says of a poll's options (configuration line 5) and of the
// answers its callers added.
#pragma once

#include <string>
#include <vector>

#include "booth/config/poll_config.h"
#include "door/startup/caller_info.h"
#include "platform/base/findings.h"

namespace pollwick {

// Each option of line 5, what it means today and for this caller.
void ReportOptions(const PollConfig& poll, const CallerInfo& caller, Findings& report);

// The answers callers added, for the sysop to review, and why no more can
// be added when that is so (configured holds the configuration's entries).
void ReportAddedAnswers(const PollConfig& poll, const std::vector<std::string>& configured, Findings& report);

}  // namespace pollwick
