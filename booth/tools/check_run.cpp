// The check walks the start-up in the door's own order (configuration file,
// lines 1-4, local mode or the drop file, the caller's line, then the poll's
// lines, files and screens), calling the door's checks with a report as
// their sink. Where the door would change a file (delete an empty one, roll
// back a journal, create the lock) the check only says so.
#include "booth/tools/check_run.h"

#include <cstdio>

#include "booth/caller/vote_path_checks.h"
#include "booth/config/booth_command.h"
#include "booth/config/booth_polls.h"
#include "booth/config/config_checks.h"
#include "booth/config/poll_config.h"
#include "booth/store/poll_file_names.h"
#include "booth/tools/check_caller.h"
#include "booth/tools/check_config_file.h"
#include "booth/tools/check_poll_files.h"
#include "booth/tools/check_printout.h"
#include "booth/tools/check_screens.h"
#include "booth/web/web_publish.h"
#include "door/startup/config_file.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"

namespace pollwick {

namespace {

// Lines 5-24 and the poll's files, as RunPoll judges them.
void ReportPollLines(const PollConfig& poll, Findings& report) {
  report.Ok("title: " + ShownText(poll.TitleLine));
  report.Ok("footer: " + (poll.FooterLine.empty() ? std::string("(none)") : ShownText(poll.FooterLine)));
  report.Ok("base name " + poll.BaseName + ": the poll's files are " + VoterFileName(poll.BaseName) + ", " +
            TallyFileName(poll.BaseName) + ", " + LockFileName(poll.BaseName) + " in " + CurrentDirectory());
}

// The files a vote writes and the screens, once the poll's lines passed.
void CheckPollFilesAndScreens(const PollConfig& poll, const std::vector<std::string>& items, CheckReport& report) {
  if (report.Stopped()) return;
  CheckPollFiles(poll.BaseName, items, report);
  report.Section("files a vote writes");
  const std::string web_directory = WebDirectoryFromEnvironment();
  if (web_directory.empty()) report.Ok(std::string(kWebVariable) + " is not set: no web page or JSON");
  CheckVoteCanBeRecorded(poll, web_directory, report);
  CheckNewPoll(poll.BaseName, report);
  CheckBallotScreens(poll.BaseName, report);
}

// Lines 5-24 and the poll's files, as RunPoll judges them.
void CheckPoll(const std::string& name, ConfigFile& config, CheckReport& report) {
  report.Section("poll");
  const std::function<std::string()> next_line = [&config] { return config.NextLine(); };
  const PollConfig poll = ReadPollConfig(next_line, config.Form());
  CheckConfigTextForm(name, config.Form(), report);
  if (const auto fault = CheckBaseName(name, poll, report)) {
    report.Fault(SetupFaultLine(name, fault->sysop_note));
    return;
  }
  CheckPollPathsAreSafe(poll, WebDirectoryFromEnvironment(), report);
  if (report.Stopped()) return;
  CheckPollDamage(poll.BaseName, report);
  const std::vector<std::string> lines = ReadChoiceLines(next_line, config.Form());
  if (const auto fault = CheckChoiceLines(name, poll.BaseName, lines, report)) {
    report.Fault(SetupFaultLine(name, fault->sysop_note));
    return;
  }
  ReportPollLines(poll, report);
  CheckPollFilesAndScreens(poll, ChoiceItemsFrom(lines), report);
}

// After the start-up, as the door says them.
void NoteIgnoredWords(const BoothCommand& command, Findings& report) {
  for (const std::string& word : command.ignored_words) report.Note(IgnoredWordNote(word));
}

// A booth, as RunPollwick takes it: every poll read first (too many, or two
// sharing their files, ends the run), the start-up from the first file, the
// booth's notes, then each open poll's files and screens.
void CheckBooth(const BoothCommand& command, const std::string& tail, CheckReport& report) {
  report.StartConfiguration();
  report.Section("booth of " + std::to_string(command.config_files.size()) + " polls");
  std::vector<BoothPoll> polls;
  try {
    polls = LoadBoothPolls(command.config_files);
  } catch (const DoorFailure& failure) {
    report.Fault(failure.what());
    return;
  }
  const std::string& first = command.config_files.front();
  if (!CheckConfigurationFile(first, report)) return;
  CallerInfo caller;
  ConfigFile config;
  if (!CheckDropFile(first, tail, caller, config, report)) return;
  CheckCallerLine(caller, report);
  NoteIgnoredWords(command, report);
  for (const BoothPoll& poll : polls) {
    for (const std::string& note : poll.notes) report.Note(note);
  }
  for (std::size_t i = 0; i < polls.size(); ++i) {
    if (IsClosedPollToNote(polls, i)) report.Note(ClosedPollNote(polls[i]));
  }
  for (const BoothPoll& poll : polls) {
    if (!poll.IsOpen()) continue;
    report.Section("poll " + poll.config_path);
    CheckPollPathsAreSafe(poll.config, WebDirectoryFromEnvironment(), report);
    if (report.Stopped()) return;
    CheckPollDamage(poll.config.BaseName, report);
    ReportPollLines(poll.config, report);
    CheckPollFilesAndScreens(poll.config, poll.items, report);
  }
}

void CheckOneConfiguration(const BoothCommand& command, const std::string& tail, CheckReport& report) {
  const std::string& name = command.config_files.front();
  report.StartConfiguration();
  if (!CheckConfigurationFile(name, report)) return;
  CallerInfo caller;
  ConfigFile config;
  if (!CheckDropFile(name, tail, caller, config, report)) return;
  CheckCallerLine(caller, report);
  NoteIgnoredWords(command, report);
  if (!report.Stopped()) CheckPoll(name, config, report);
}

}  // namespace

int RunCheck(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& word : arguments) tail += (tail.empty() ? "" : " ") + word;
  const BoothCommand command = ParseBoothCommand(tail);
  CheckReport report(stdout);
  if (command.config_files.empty()) {
    report.Section("pollwick --check <config> [<config> ...] [/L] [/U] [/S] [/R] [/C]");
    report.Fault("no config file named");
  } else {
    if (command.config_files.size() == 1) {
      CheckOneConfiguration(command, tail, report);
    } else {
      CheckBooth(command, tail, report);
    }
  }
  report.Close();
  return report.Faults() > 0 ? kFailureExitCode : 0;
}

}  // namespace pollwick
