// The start-up sequence, walking the steps of startup_steps.h in their order:
// the configuration file name, lines 1-2 (local mode if unusable), the /L
// switch, then the drop file, the time limit, the line and the first screen.
#include "door/session/door_startup.h"

#include <memory>
#include <optional>
#include <string>

#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/door_findings.h"
#include "door/session/exit_door.h"
#include "door/session/output.h"
#include "door/session/session_time.h"
#include "door/session/startup_steps.h"
#include "door/session/status_line.h"
#include "door/startup/comm_device.h"
#include "door/startup/door_config.h"
#include "door/startup/drop_file.h"
#include "door/startup/drop_file_check.h"
#include "door/startup/drop_file_word.h"
#include "door/startup/startup_checks.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"

namespace pollwick {

namespace {

std::string UsageNote(const std::string& config_name, const std::string& problem) {
  const std::string what = config_name.empty() ? std::string("no config file named on the command line")
                                               : ConfigFileFault(config_name, problem);
  return what +
         "; syntax: pollwick <config-file> [<poll-config-file> ...] [/D:drop-file] [/L] [/S] [/U] [/C] or pollwick "
         "<config-file> "
         "[<poll-config-file> ...] /R";
}

void ReadTheDropFile(Door& door, bool caller_on_stdio, Findings& findings) {
  CallerInfo& caller = door.caller;
  const std::string note = ReadDropFile(caller);
  if (!note.empty()) findings.Note(note);
  CheckDropFilePort(caller, caller_on_stdio, findings);
}

// The handle a DOOR32.SYS names is the caller's socket only when it is a
// connection of this process; anything else that is no listening socket
// leaves the caller on port 1.
std::unique_ptr<CommChannel> OpenHandedSocket(Door& door) {
  const int handle = door.caller.SocketHandle;
  switch (door.platform.ExamineHandedSocket(handle)) {
    case HandedSocket::kCallerConnection:
      return door.platform.OpenSocket(handle);
    case HandedSocket::kListening:
      throw DoorFailure("drop file " + door.caller.DropFilePath + ": line 2 names socket " + std::to_string(handle) +
                        ", which is listening for connections, not a caller's connection");
    case HandedSocket::kOther:
      break;
  }
  return nullptr;
}

void OpenCallerLine(Door& door) {
  CallerInfo& caller = door.caller;
  door.platform.SetNodeNumber(caller.NodeNumber);
  std::unique_ptr<CommChannel> channel;
  if (caller.SocketHandle >= 0) channel = OpenHandedSocket(door);
  if (!channel) {
    const CommDeviceSpec spec = ParseCommDevice(CommDeviceString(caller));
    channel = door.platform.OpenComm(spec.port, spec.speed);
  }
  UseCallerChannel(door, std::move(channel));
}

// No name at all is a question about the syntax; a name given and not found
// is a failure the BBS must see.
void CheckConfigFileNamed(Door& door, const std::string& config_name, bool caller_on_stdio) {
  const std::string problem = config_name.empty() ? std::string() : FileProblem(config_name);
  if (!config_name.empty() && UsableFile(config_name, problem)) return;
  if (config_name.empty()) ShowUsage(door, caller_on_stdio ? UsageNote(config_name, problem) : std::string());
  ShowUsage(door, UsageNote(config_name, problem), kFailureExitCode);
}

void ReadConfigAndDropFile(Door& door, const std::string& config_name, std::string_view command_tail, bool local_switch,
                           bool caller_on_stdio) {
  CallerInfo& caller = door.caller;
  DoorFindings findings(door.platform);
  // A drop file named with /D: takes line 1's place; never local mode.
  const std::optional<DropFileWord> named = FindDropFileWord(CommandWords(command_tail));
  std::string fallback_reason;
  if (named && !local_switch) {
    ReadDoorConfig(caller, door.config, config_name, *named, CheckMode::kRun, findings);
  } else {
    fallback_reason = ReadDoorConfig(caller, door.config, config_name, CheckMode::kRun);
    if (named) findings.Note(DropFileWordIgnoredNote(*named));
  }
  if (local_switch) {
    caller.LocalMode = true;
  } else if (caller.LocalMode) {
    CheckLocalFallBack(caller, fallback_reason, door.platform.CallerLineNamed(), caller_on_stdio, findings);
  }
  if (!caller.LocalMode) ReadTheDropFile(door, caller_on_stdio, findings);
}

void ShowFirstScreen(Door& door) {
  if (door.caller.AnsiEnabled) {
    PrintText(door, LineEnd::kNone, AnsiReset(door.caller.AnsiEnabled));
  } else {
    const ColorPair& colors = door.settings.ConsoleColors;
    door.console().SetColors(colors.foreground, colors.background);
  }
  ClearScreen(door);
}

}  // namespace

void DoorStartup(Door& door, std::string_view command_tail) {
  // Before anything is drawn: a fault found on the way (a cut configuration,
  // a short drop file) must not show the caller the sysop's screen either.
  const bool local_switch = HasLocalSwitch(command_tail);
  const bool caller_on_stdio = !local_switch && door.platform.CallerOnStandardIo();
  if (caller_on_stdio) door.platform.KeepOffStandardIo();
  CallerInfo& caller = door.caller;
  StampEntryTime(caller, door.platform.SystemClock());
  const std::string config_name = ConfigFileName(command_tail);
  for (const StartupStep step : kStartupSteps) {
    switch (step) {
      case StartupStep::kConfigFile:
        CheckConfigFileNamed(door, config_name, caller_on_stdio);
        break;
      case StartupStep::kDropFile:
        ReadConfigAndDropFile(door, config_name, command_tail, local_switch, caller_on_stdio);
        break;
      case StartupStep::kTimeLimit:
        SetTimeLimit(caller, door.settings);
        break;
      case StartupStep::kCallerLine:
        if (HasUtf8Switch(command_tail)) door.line.UseUtf8Form();
        if (caller.CommPort > 0) OpenCallerLine(door);
        break;
      case StartupStep::kFirstScreen:
        ShowFirstScreen(door);
        break;
    }
  }
}

void UseCallerChannel(Door& door, std::unique_ptr<CommChannel> channel) {
  door.line.Open(std::move(channel));
  door.line.StopSendingWhen([&door] { return TimeIsUp(door); });
}

std::string NextConfigLine(Door& door) { return door.config.NextLine(); }

void ShowUsage(Door& door, const std::string& sysop_note, int code) {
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
    ExitDoor(door, code);
  } catch (DoorExit& exit) {
    exit.sysop_note = sysop_note;
    throw;
  }
}

}  // namespace pollwick
