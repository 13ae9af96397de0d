// The program's entry.
#include "booth/program_entry.h"

#include <algorithm>

#include "booth/caller/booth_flow.h"
#include "booth/caller/poll_flow.h"
#include "booth/config/booth_command.h"
#include "booth/config/booth_polls.h"
#include "booth/config/booth_steps.h"
#include "booth/web/web_publish.h"
#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/door_startup.h"
#include "door/startup/door_config.h"
#include "platform/base/fatal_error.h"
#include "platform/platform.h"

namespace pollwick {

// Reads AnsiEnabled, so a call before the start-up would fix the wrong colours into the prompts.
// The texts for the kit itself go into door.settings; the key prompt goes back to the caller in
// prompts.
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

namespace {

// After the start-up, so that no line for the sysop can reach the caller's line.
void NoteBoothSetUp(Door& door, const BoothCommand& command, const std::vector<BoothPoll>& polls) {
  for (const std::string& word : command.ignored_words) {
    door.platform.NoteForSysop(IgnoredWordNote(word));
  }
  for (const std::string& word : command.drop_file_words) door.platform.NoteForSysop(DropFileAsPollNote(word));
  for (const BoothPoll& poll : polls) {
    for (const std::string& note : poll.notes) door.platform.NoteForSysop(note);
  }
  for (std::size_t i = 0; i < polls.size(); ++i) {
    if (!IsClosedPollToNote(polls, i)) continue;
    door.platform.NoteForSysop(ClosedPollNote(polls[i]));
  }
  // True when at least one poll has its level option set, so the note is given at most once
  // however many polls ask. With no polls loaded any_of is false and the note is left out.
  const bool asks_level =
      std::any_of(polls.begin(), polls.end(), [](const BoothPoll& poll) { return poll.config.Options.level; });
  if (asks_level && !door.caller.SecurityLevelNote.empty()) door.platform.NoteForSysop(door.caller.SecurityLevelNote);
}

}  // namespace

void RunPollwick(Door& door, std::string_view command_tail) {
  FillDoorSettings(door);
  const BoothCommand command = ParseBoothCommand(command_tail);
  const PollOptions options{.ShowResults = HasShowResultsSwitch(command_tail),
                            .MayChangeVote = HasChangeVoteSwitch(command_tail),
                            .WebDirectory = WebDirectoryFromEnvironment()};
  std::vector<BoothPoll> polls;
  // The order comes from kBoothSteps, not from the order of the cases. The notes and the ballot
  // use the polls read earlier, and the prompts need the caller's settings from the start-up.
  for (const BoothStep step : kBoothSteps) {
    switch (step) {
      case BoothStep::kReadPolls:
        // Fewer than two configuration files leave polls empty, and that is how the ballot step
        // tells a single poll from a booth: one file leads to RunPoll, three are loaded here for
        // RunBooth.
        if (command.config_files.size() > 1) polls = LoadBoothPolls(command.config_files);
        break;
      case BoothStep::kDoorStartup:
        DoorStartup(door, command_tail);
        break;
      case BoothStep::kSetUpNotes:
        NoteBoothSetUp(door, command, polls);
        break;
      case BoothStep::kBallot: {
        BoothPrompts prompts;
        BuildPrompts(door, prompts);
        // There is no else because RunPoll is expected to end the run itself. If it ever returned,
        // RunBooth would start with an empty list.
        if (polls.empty()) RunPoll(door, prompts, options);
        RunBooth(door, prompts, options, polls);
      }
    }
  }
  // The ballot ends every run with DoorExit.
  throw DoorFailure("the booth's start-up ended without a ballot");
}

}  // namespace pollwick
