// The program's entry.
#include "booth/program_entry.h"

#include "booth/booth_command.h"
#include "booth/booth_flow.h"
#include "booth/booth_polls.h"
#include "booth/poll_flow.h"
#include "booth/sysop_note.h"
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
  const BoothCommand command = ParseBoothCommand(command_tail);
  for (const std::string& word : command.ignored_words) {
    NoteForSysop("command line: " + word + " is neither a switch nor an existing file; ignored");
  }
  const PollOptions options{.ShowResults = HasShowResultsSwitch(command_tail),
                            .MayChangeVote = HasChangeVoteSwitch(command_tail)};
  if (command.config_files.size() < 2) {
    DoorStartup(door, command_tail);
    BoothPrompts prompts;
    BuildPrompts(door, prompts);
    RunPoll(door, prompts, options);
  }
  // Every poll is read, and the booth's own faults found, before the
  // caller's line is opened.
  const std::vector<BoothPoll> polls = LoadBoothPolls(command.config_files);
  for (std::size_t i = 0; i < polls.size(); ++i) {
    // An unreadable first file is the start-up's to report.
    if (polls[i].IsOpen() || (i == 0 && !polls[i].readable)) continue;
    NoteForSysop("config file " + polls[i].config_path + ", " + polls[i].closed_reason + "; the poll is closed");
  }
  DoorStartup(door, command_tail);
  BoothPrompts prompts;
  BuildPrompts(door, prompts);
  RunBooth(door, prompts, options, polls);
}

}  // namespace pollwick
