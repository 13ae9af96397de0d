// The caller's sections of pollwick --check: the drop file (or local mode)
// with the caller's time, and the line the door would open.
#pragma once

#include <string>

#include "door/startup/caller_info.h"
#include "door/startup/config_file.h"
#include "platform/base/findings.h"

namespace pollwick {

class CheckReport;

enum class DropFileChecked {
  kRead,         // or local mode
  kNotThereYet,  // the BBS writes it at each call: the caller, port and time are not known
  kStopped,      // the door would end before the poll (a fault here)
};

// Lines 1-4, then local mode or the drop file, as DoorStartup takes them.
DropFileChecked CheckDropFile(const std::string& name, const std::string& tail, CallerInfo& caller, ConfigFile& config,
                              CheckReport& report);
// The caller's time as the door sets it from the drop file, said unless the
// sysop is the caller or the drop file is not there yet.
void ReportTimeLimit(CallerInfo& caller, DropFileChecked drop_file, Findings& report);
// What the door would open for the caller; without the drop file, only the
// watch view.
void CheckCallerLine(const CallerInfo& caller, DropFileChecked drop_file, Findings& report);

}  // namespace pollwick
