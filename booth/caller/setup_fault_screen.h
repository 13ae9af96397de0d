// Tells the caller that the poll cannot run because of a set-up fault, asks
// for the sysop to be told, waits for a key and ends the run with code 0.
// However the run then ends, the sysop also gets one line on standard error:
// the configuration file's name and sysop_note (which line, what is wrong),
// ahead of the failure's own text when the line fails meanwhile.
#pragma once

#include <string>

namespace pollwick {

struct Door;

[[noreturn]] void ReportSetupFault(Door& door, const std::string& press_key_prompt, const std::string& message,
                                   const std::string& sysop_note);

}  // namespace pollwick
