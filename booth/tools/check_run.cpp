// The check walks the start-up in the door's own order, the very lists of
// steps the run walks (booth_steps.h, startup_steps.h: configuration file,
// lines 1-4, local mode or the drop file, the time, the caller's line, then
// the poll's lines, files and screens), calling the door's checks with a
// report as their sink. Where the door would change a file (delete an empty one, roll
// back a journal, create the lock) the check only says so.
#include "booth/tools/check_run.h"

#include <cstdio>
#include <cstring>

#include "booth/caller/vote_path_checks.h"
#include "booth/config/added_choices.h"
#include "booth/config/booth_command.h"
#include "booth/config/booth_polls.h"
#include "booth/config/booth_steps.h"
#include "booth/config/config_checks.h"
#include "booth/config/poll_config.h"
#include "booth/config/poll_directory.h"
#include "booth/store/poll_file_names.h"
#include "booth/tools/check_caller.h"
#include "booth/tools/check_config_file.h"
#include "booth/tools/check_options.h"
#include "booth/tools/check_poll_files.h"
#include "booth/tools/check_printout.h"
#include "booth/tools/check_screens.h"
#include "booth/web/web_publish.h"
#include "door/session/startup_steps.h"
#include "door/startup/config_file.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"

namespace pollwick {

namespace {

// Notes already given, as the door gives them once.
class Unsaid final : public Findings {
 public:
  void Report(Mark, const std::string&) override {}
};

// Where the poll's files are, why there, and whether a vote can make files there.
void ReportPollDirectory(const std::string& config_path, const PollConfig& poll, Findings& report) {
  Unsaid unsaid;
  std::string line = PollDirectoryLine(FindPollDirectory(config_path, poll.BaseName, unsaid));
  // By the rights alone, as the check writes nothing: the directory must take
  // the journal each vote makes anew.
  try {
    if (const int error = WriteAccessError("journal file", ResolvePath(JournalFileName(poll.FilesBase())));
        error != 0) {
      line += std::string("; it cannot take new files: ") + std::strerror(error);
    } else {
      line += "; it takes new files";
    }
  } catch (const DoorFailure& failure) {
    line += std::string("; it cannot take new files: ") + failure.what();
  }
  report.Ok(line);
}

// Lines 5-24 and the poll's files, as RunPoll judges them.
void ReportPollLines(const std::string& config_path, const PollConfig& poll, Findings& report) {
  report.Ok("title: " + ShownText(poll.TitleLine));
  report.Ok("footer: " + (poll.FooterLine.empty() ? std::string("(none)") : ShownText(poll.FooterLine)));
  report.Ok("base name " + poll.BaseName + ": the poll's files are " + VoterFileName(poll.BaseName) + ", " +
            TallyFileName(poll.BaseName) + ", " + LockFileName(poll.BaseName) + " in " +
            ShownDirectory(poll.Directory));
  ReportPollDirectory(config_path, poll, report);
}

// The files a vote writes and the screens, once the poll's lines passed.
void CheckPollFilesAndScreens(const PollConfig& poll, const std::vector<std::string>& items, CheckReport& report) {
  if (report.Stopped()) return;
  CheckPollFiles(poll.FilesBase(), items, report);
  report.Section("files a vote writes");
  const std::string web_directory = WebDirectoryFromEnvironment();
  if (web_directory.empty()) report.Ok(std::string(kWebVariable) + " is not set: no web page or JSON");
  CheckVoteCanBeRecorded(poll, web_directory, report, WriteProbe::kByRights);
  CheckNewPoll(poll, report);
  CheckBallotScreens(poll, report);
}

// Lines 5-24 and the poll's files, as RunPoll judges them.
void CheckPoll(const std::string& name, ConfigFile& config, const CallerInfo& caller, CheckReport& report) {
  report.Section("poll");
  const std::function<std::string()> next_line = [&config] { return config.NextLine(); };
  PollConfig poll = ReadPollConfig(next_line, config.Form());
  CheckConfigTextForm(name, config.FileForm(), report);
  if (const auto fault = CheckOptionLine(poll)) {
    report.Fault(SetupFaultLine(name, fault->sysop_note));
    return;
  }
  ReportOptions(poll, caller, report);
  if (const std::string fault = PlacePoll(name, poll, report); !fault.empty()) {
    report.Fault(fault);
    return;
  }
  if (const auto fault = CheckBaseName(name, poll, report)) {
    report.Fault(SetupFaultLine(name, fault->sysop_note));
    return;
  }
  if (const auto fault = CheckReportLines(poll, {{name, poll.FilesBase()}})) {
    report.Fault(SetupFaultLine(name, fault->sysop_note));
    return;
  }
  CheckPollPathsAreSafe(poll, WebDirectoryFromEnvironment(), report);
  if (report.Stopped()) return;
  // A journal the door will not settle ends the run there.
  if (!CheckPollDamage(poll.FilesBase(), report)) return;
  const std::vector<std::string> lines = ReadChoiceLines(next_line, config.Form());
  if (const auto fault = CheckChoiceLines(name, poll, lines, report)) {
    report.Fault(SetupFaultLine(name, fault->sysop_note));
    return;
  }
  const std::vector<std::string> items = ChoiceItemsFrom(lines);
  if (const auto fault = CheckAddedAnswers(poll.FilesBase(), items)) {
    report.Fault(SetupFaultLine(name, fault->sysop_note));
    return;
  }
  ReportPollLines(name, poll, report);
  ReportAddedAnswers(poll, items, report);
  CheckPollFilesAndScreens(poll, PollItems(poll.FilesBase(), items), report);
}

// The kit's start-up from the configuration file, step by step in the
// door's order; false when the door would end there. config is left where
// the poll's lines begin.
bool CheckStartup(const std::string& name, const std::string& tail, ConfigFile& config, CallerInfo& caller,
                  CheckReport& report) {
  DropFileChecked drop_file = DropFileChecked::kRead;
  for (const StartupStep step : kStartupSteps) {
    switch (step) {
      case StartupStep::kConfigFile:
        if (!CheckConfigurationFile(name, report)) return false;
        break;
      case StartupStep::kDropFile:
        drop_file = CheckDropFile(name, tail, caller, config, report);
        break;
      case StartupStep::kTimeLimit:
        // Said after a fault in the drop file too: the time it grants helps
        // to read the fault.
        ReportTimeLimit(caller, drop_file, report);
        if (drop_file == DropFileChecked::kStopped) return false;
        break;
      case StartupStep::kCallerLine:
        CheckCallerLine(caller, drop_file, report);
        break;
      case StartupStep::kFirstScreen:
        break;  // nothing to look at: the door resets the colours and clears the screen
    }
  }
  return true;
}

// Too many polls, or two sharing their files, end the run before its start-up.
bool ReadBoothPolls(const BoothCommand& command, std::vector<BoothPoll>& polls, CheckReport& report) {
  report.Section("booth of " + std::to_string(command.config_files.size()) + " polls");
  try {
    polls = LoadBoothPolls(command.config_files);
  } catch (const DoorFailure& failure) {
    report.Fault(failure.what());
    return false;
  }
  return true;
}

// After the start-up, as the door says them.
void NoteSetUp(const BoothCommand& command, const std::vector<BoothPoll>& polls, Findings& report) {
  for (const std::string& word : command.ignored_words) report.Note(IgnoredWordNote(word));
  for (const std::string& word : command.drop_file_words) report.Note(DropFileAsPollNote(word));
  for (const BoothPoll& poll : polls) {
    for (const std::string& note : poll.notes) report.Note(note);
  }
  for (std::size_t i = 0; i < polls.size(); ++i) {
    if (IsClosedPollToNote(polls, i)) report.Note(ClosedPollNote(polls[i]));
  }
}

// Each open poll of a booth: its lines were read with the booth's.
void CheckBoothPolls(const std::vector<BoothPoll>& polls, const CallerInfo& caller, CheckReport& report) {
  for (const BoothPoll& poll : polls) {
    if (!poll.IsOpen()) continue;
    report.Section("poll " + poll.config_path);
    CheckPollPathsAreSafe(poll.config, WebDirectoryFromEnvironment(), report);
    if (report.Stopped()) return;
    // A journal the door will not settle closes its poll alone.
    if (!CheckPollDamage(poll.config.FilesBase(), report, &poll)) continue;
    ReportOptions(poll.config, caller, report);
    ReportPollLines(poll.config_path, poll.config, report);
    ReportAddedAnswers(poll.config, poll.items, report);
    CheckPollFilesAndScreens(poll.config, PollItems(poll.config.FilesBase(), poll.items), report);
  }
}

// One configuration or a booth of several, in the steps RunPollwick takes.
void CheckConfigurations(const BoothCommand& command, const std::string& tail, CheckReport& report) {
  report.StartConfiguration();
  const bool booth = command.config_files.size() > 1;
  const std::string& first = command.config_files.front();
  std::vector<BoothPoll> polls;
  ConfigFile config;
  CallerInfo caller;
  for (const BoothStep step : kBoothSteps) {
    switch (step) {
      case BoothStep::kReadPolls:
        if (booth && !ReadBoothPolls(command, polls, report)) return;
        break;
      case BoothStep::kDoorStartup:
        if (!CheckStartup(first, tail, config, caller, report)) return;
        break;
      case BoothStep::kSetUpNotes:
        NoteSetUp(command, polls, report);
        break;
      case BoothStep::kBallot:
        if (booth) {
          CheckBoothPolls(polls, caller, report);
        } else if (!report.Stopped()) {
          CheckPoll(first, config, caller, report);
        }
        break;
    }
  }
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
    CheckConfigurations(command, tail, report);
  }
  report.Close();
  return report.Faults() > 0 ? kFailureExitCode : 0;
}

}  // namespace pollwick
