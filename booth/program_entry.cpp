// The program's entry.
#include "booth/program_entry.h"

#include "booth/poll_flow.h"
#include "booth/web_publish.h"
#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/door_startup.h"
#include "door/startup/door_config.h"

namespace pollwick {

void FillDoorSettings(Door& door) {
  DoorSettings& settings = door.settings;
  settings.ProgramTitle = kProgramTitle;
  settings.ConsoleColors = {7, 0};
  settings.StatusLineColors = {0, 7};
  settings.KeepTypeAhead = false;
  settings.IdleTimeoutSeconds = 300;
  settings.DoorMinutesCap = 0;
}

void BuildPrompts(Door& door, BoothPrompts& prompts) {
  const bool ansi = door.caller.AnsiEnabled;
  const std::string reset = AnsiReset(ansi);
  const std::string white = AnsiColor(ansi, 15, 0);
  door.settings.MorePrompt = reset + "[" + white + "S" + reset + "]" + white + "top, " + reset + "[" + white + "ENTER" +
                             reset + "]" + white + " for More";
  door.settings.AsleepMessage = "Apparently you've fallen asleep!";
  door.settings.OutOfTimeMessage = "You're outta time for today!";
  const std::string grey = AnsiColor(ansi, 7, 0);
  prompts.PressKeyPrompt = grey + "[" + white + "Press a key" + grey + "]";
}

void RunPollwick(Door& door, std::string_view command_tail) {
  FillDoorSettings(door);
  DoorStartup(door, command_tail);
  BoothPrompts prompts;
  BuildPrompts(door, prompts);
  RunPoll(
      door, prompts,
      PollOptions{.ShowResults = HasShowResultsSwitch(command_tail), .WebDirectory = WebDirectoryFromEnvironment()});
}

}  // namespace pollwick
