// The caller's sections of pollwick --check: the drop file (or local mode)
// with the caller's time, and the line the door would open.
#pragma once

#include <string>

#include "door/startup/caller_info.h"
#include "door/startup/config_file.h"
#include "platform/base/findings.h"

namespace pollwick {

class CheckReport;

// Lines 1-4, then local mode or the drop file, as DoorStartup takes them.
// False when the door would end before the poll (a fault here).
bool CheckDropFile(const std::string& name, const std::string& tail, CallerInfo& caller, ConfigFile& config,
                   CheckReport& report);
// The caller's time as the door sets it from the drop file, said unless the
// sysop is the caller.
void ReportTimeLimit(CallerInfo& caller, Findings& report);
// What the door would open for the caller, looked at without opening it.
void CheckCallerLine(const CallerInfo& caller, Findings& report);

}  // namespace pollwick
