// The booth's set-up fault report.
#include "booth/caller/setup_fault_screen.h"

#include "booth/config/config_checks.h"
#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/exit_door.h"
#include "door/session/key_input.h"
#include "door/session/output.h"
#include "platform/base/fatal_error.h"

namespace pollwick {

void ReportSetupFault(Door& door, const std::string& press_key_prompt, const std::string& message,
                      const std::string& sysop_note) {
  const std::string note = SetupFaultLine(door.config.Path(), sysop_note);
  try {
    const bool ansi = door.caller.AnsiEnabled;
    PrintText(door, LineEnd::kCrLf,
              AnsiColor(ansi, 12, 0) + AnsiBlink(ansi) + "ERROR!! " + AnsiColor(ansi, 15, 0) + message);
    PrintText(door, LineEnd::kCrLf, std::string(CrLf) + "Please inform the sysop!");
    WaitAnyKey(door, press_key_prompt);
    ExitDoor(door, exit_code::kBoothEnd);
  } catch (DoorExit& exit) {
    // The caller may hang up or doze off at the prompt; the sysop is told all the same.
    exit.sysop_note = note;
    throw;
  } catch (const DoorFailure& failure) {
    // The line failed while the caller was told: one line says both.
    throw DoorFailure(note + "; then " + failure.what());
  }
}

}  // namespace pollwick
