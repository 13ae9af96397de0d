/*
 * Sets the fixed values the door runs with; the Door overload passes its settings member to the
 * other, so both fill in the same values.
 */
#include "booth/config/door_settings.h"

#include "door/session/door.h"

namespace pollwick {

void FillDoorSettings(Door& door) { FillDoorSettings(door.settings); }

void FillDoorSettings(DoorSettings& settings) {
  settings.ProgramTitle = kProgramTitle;
  settings.ConsoleColors = {7, 0};
  settings.StatusLineColors = {0, 7};
  settings.KeepTypeAhead = false;
  settings.IdleTimeoutSeconds = 300;
  settings.DoorMinutesCap = 0;
}

}  // namespace pollwick
