// The start-up sequence, in the order its decisions are taken: the
// configuration file name, lines 1-2 (local mode if unusable), the /L switch,
// then the drop file.
#include "door/session/door_startup.h"

#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/exit_door.h"
#include "door/session/output.h"
#include "door/session/status_line.h"
#include "door/startup/comm_device.h"
#include "door/startup/door_config.h"
#include "door/startup/drop_file.h"
#include "door/text/is_valid_file.h"
#include "platform/base/fatal_error.h"

namespace pollwick {

namespace {

// Standard input and output carry a caller: the sysop's session there would
// hand a stranger the sysop's seat. Nothing is drawn, nothing is sent.
[[noreturn]] void RefuseLocalSession(Door& door, const std::string& reason) {
  const std::string& path = door.caller.DropFilePath;
  throw DoorFailure((path.empty() ? std::string() : "drop file " + path + ": ") + reason +
                    "; a caller on standard input and output never gets the local session (/L starts it)");
}

// The usage screen is drawn where only the sysop's watchers could see it:
// standard error says what is wrong instead.
std::string UsageNote(const std::string& config_name) {
  std::string problem = "no config file named on the command line";
  if (!config_name.empty()) {
    problem = "config file " + config_name + ": " +
              (IsAcceptedFileName(config_name) ? "missing or empty" : "not a name the door accepts");
  }
  return problem + "; syntax: pollwick <config filename> [/L] [/U] [/S] [/R]";
}

}  // namespace

void DoorStartup(Door& door, std::string_view command_tail) {
  // Before anything is drawn: a fault found on the way (a cut configuration,
  // a short drop file) must not show the caller the sysop's screen either.
  const bool caller_on_stdio = !HasLocalSwitch(command_tail) && door.platform.CallerOnStandardIo();
  if (caller_on_stdio) door.platform.KeepOffStandardIo();
  CallerInfo& caller = door.caller;
  StampEntryTime(caller, door.platform.SystemClock());
  const std::string config_name = ConfigFileName(command_tail);
  std::string fallback_reason;
  if (IsValidFile(config_name)) {
    fallback_reason = ReadDoorConfig(caller, door.config, config_name);
  } else {
    ShowUsage(door, caller_on_stdio ? UsageNote(config_name) : std::string());
  }
  if (HasLocalSwitch(command_tail)) {
    caller.LocalMode = true;
  } else if (caller.LocalMode && caller_on_stdio) {
    RefuseLocalSession(door, fallback_reason);
  }
  if (!caller.LocalMode) {
    ReadDropFile(caller);
    // A local logon leaves the caller on standard I/O without a line.
    if (caller.CommPort <= 0 && caller_on_stdio) {
      RefuseLocalSession(door, "names no port (" + caller.CommDevice + ")");
    }
  }

  const std::int16_t cap = door.settings.DoorMinutesCap;
  if (cap > 0 && caller.MinutesLeft > cap) caller.MinutesLeft = cap;
  caller.SecondsLeft = static_cast<std::int32_t>(caller.MinutesLeft) * 60 + 59;
  if (caller.LocalMode) SetLocalDefaults(caller, door.settings);

  if (HasUtf8Switch(command_tail)) door.line.UseUtf8Form();
  if (caller.CommPort > 0) {
    // A socket the drop file names that is not one of ours: the caller is on port 1.
    std::unique_ptr<CommChannel> channel;
    if (caller.SocketHandle >= 0) channel = door.platform.OpenSocket(caller.SocketHandle);
    if (!channel) {
      const std::string device = caller.CommDevice + caller.CommSpeed + ",N,8,1,DT" + caller.IrqOption;
      const CommDeviceSpec spec = ParseCommDevice(device);
      channel = door.platform.OpenComm(spec.port, spec.speed);
    }
    door.line.Open(std::move(channel));
  }

  if (caller.AnsiEnabled) {
    PrintText(door, LineEnd::kNone, AnsiReset(caller.AnsiEnabled));
  } else {
    const ColorPair& colors = door.settings.ConsoleColors;
    door.console().SetColors(colors.foreground, colors.background);
  }
  ClearScreen(door);
}

std::string NextConfigLine(Door& door) { return door.config.NextLine(); }

void ShowUsage(Door& door, const std::string& sysop_note) {
  door.console().ClearWindow();
  door.caller.AnsiEnabled = true;
  const bool ansi = door.caller.AnsiEnabled;
  const std::string crlf(CrLf);
  auto color = [ansi](std::int16_t foreground) { return AnsiColor(ansi, foreground, 0); };
  const std::string pieces[] = {
      color(12) + AnsiBlink(ansi) + "Config file not passed on command line!",
      crlf + color(11) + "Proper syntax is:  " + color(7) + "<door filename> <config filename>",
      crlf + color(11) + "Example:           " + color(15) + "door.exe door.cfg",
      crlf + crlf + color(11) + "Or to run the door in " + color(10) + "LOCAL MODE" + color(11) +
          " with the username of Sysop, the syntax is:",
      crlf + color(7) + "           <door filename> <config filename> /L",
      crlf + color(11) + "Example:   " + color(15) + "door.exe door.cfg /L",
  };
  for (const std::string& piece : pieces) LocalWrite(door.local, LineEnd::kCrLf, piece);
  try {
    ExitDoor(door, exit_code::kBoothEnd);
  } catch (DoorExit& exit) {
    exit.sysop_note = sysop_note;
    throw;
  }
}

}  // namespace pollwick
