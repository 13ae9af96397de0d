// Tells the caller that the poll cannot run because of a set-up fault, asks
// for the sysop to be told, waits for a key and ends the run with code 0.
#pragma once

#include <string>

namespace pollwick {

struct Door;

[[noreturn]] void ReportSetupFault(Door& door, const std::string& press_key_prompt, const std::string& message);

}  // namespace pollwick
