// The booth's set-up fault report.
#include "booth/error_reporter.h"

#include "door/ansi/ansi_builders.h"
#include "door/terminal/door.h"
#include "door/terminal/exit_door.h"
#include "door/terminal/key_input.h"
#include "door/terminal/output.h"

namespace pollwick {

void ReportSetupFault(Door& door, const std::string& press_key_prompt, const std::string& message) {
  const bool ansi = door.caller.AnsiEnabled;
  PrintText(door, true, AnsiColor(ansi, 12, 0) + AnsiBlink(ansi) + "ERROR!! " + AnsiColor(ansi, 15, 0) + message);
  // The leading CrLf leaves a blank line, so with the message on row 1 this text stands on row 3.
  PrintText(door, true, std::string(CrLf) + "Please inform the sysop!");
  WaitAnyKey(door, press_key_prompt);
  // Does not return, which the function's own noreturn promise rests on.
  ExitDoor(door, exit_code::kBoothEnd);
}

}  // namespace pollwick
