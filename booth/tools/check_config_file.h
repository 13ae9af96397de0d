// The configuration section of pollwick --check: the file, and every line as
// the door's reader reads it.
#pragma once

#include <string>

#include "platform/base/findings.h"

namespace pollwick {

// False when the door would end here (a fault).
bool CheckConfigurationFile(const std::string& name, Findings& report);

}  // namespace pollwick
