// The start-up sequence, in the order its decisions are taken: the
// configuration file name, lines 1-2 (local mode if unusable), the /L switch,
// then the drop file.
#include "door/startup/door_startup.h"

#include "door/ansi/ansi_builders.h"
#include "door/terminal/door.h"
#include "door/startup/comm_device.h"
#include "door/startup/door_config.h"
#include "door/startup/drop_file.h"
#include "door/startup/is_valid_file.h"
#include "door/terminal/output.h"
#include "door/terminal/status_line.h"

namespace pollwick {

void DoorStartup(Door& door, std::string_view command_tail) {
  CallerInfo& caller = door.caller;
  StampEntryTime(door);
  const std::string config_name = ConfigFileName(command_tail);
  if (IsValidFile(config_name)) {
    ReadDoorConfig(door, config_name);
  } else {
    ShowUsage(door);
  }
  // The switch can only turn local mode on. With it on, the drop file is not opened, so the fields
  // that file would fill keep their earlier values.
  if (HasLocalSwitch(command_tail)) caller.LocalMode = true;
  if (!caller.LocalMode) ReadDropFile(door);

  // A cap of 0 or less sets no limit. The 59 extra seconds let the last counted minute run out:
  // capped at 30 minutes, the caller has 30 * 60 + 59 = 1859 seconds.
  const std::int16_t cap = door.settings.DoorMinutesCap;
  if (cap > 0 && caller.MinutesLeft > cap) caller.MinutesLeft = cap;
  caller.SecondsLeft = static_cast<std::int32_t>(caller.MinutesLeft) * 60 + 59;
  if (caller.LocalMode) SetLocalDefaults(door);

  if (caller.CommPort > 0) {
    // IrqOption brings its own comma: COM2:, 19200 and ,IR5 join to COM2:19200,N,8,1,DT,IR5.
    const std::string device = caller.CommDevice + caller.CommSpeed + ",N,8,1,DT" + caller.IrqOption;
    const CommDeviceSpec spec = ParseCommDevice(device);
    door.line.Open(door.platform.OpenComm(spec.port, spec.speed));
  }

  // The line has to be open by now, or the caller would miss the reset that goes out ahead of the
  // form feed.
  if (caller.AnsiEnabled) {
    PrintText(door, false, AnsiReset(true));
  } else {
    const ColorPair& colors = door.settings.ConsoleColors;
    door.console().SetColors(colors.foreground, colors.background);
  }
  ClearScreen(door);
}

std::string NextConfigLine(Door& door) { return door.config.NextLine(); }

}  // namespace pollwick
