// The check walks the start-up in the door's own order (configuration file,
// lines 1-4, local mode or the drop file, the caller's line, then the poll's
// lines, files and screens), calling the door's checks with a report as
// their sink. Where the door would change a file (delete an empty one, roll
// back a journal, create the lock) the check only says so.
#include "booth/tools/check_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "booth/caller/vote_path_checks.h"
#include "booth/config/booth_command.h"
#include "booth/config/booth_polls.h"
#include "booth/config/config_checks.h"
#include "booth/config/door_settings.h"
#include "booth/config/poll_config.h"
#include "booth/config/poll_directory.h"
#include "booth/store/little_endian.h"
#include "booth/store/poll_damage.h"
#include "booth/store/poll_file_names.h"
#include "booth/store/vote_journal.h"
#include "booth/store/voter_records.h"
#include "booth/tools/check_printout.h"
#include "booth/web/web_publish.h"
#include "door/ansi/local_ansi.h"
#include "door/session/session_time.h"
#include "door/session/text_display.h"
#include "door/startup/comm_device.h"
#include "door/startup/config_file.h"
#include "door/startup/door_config.h"
#include "door/startup/drop_file.h"
#include "door/startup/drop_file_check.h"
#include "door/startup/drop_file_word.h"
#include "door/startup/startup_checks.h"
#include "door/text/utf8_text.h"
#include "platform/base/ascii.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"
#include "platform/files/text_file.h"
#include "platform/line_check.h"
#include "platform/screen/console.h"

namespace pollwick {

namespace {

constexpr int kConfigLines = 24;
constexpr int kListTopRow = 8;
constexpr int kTitleLine = 13;

const char* LineMeaning(int line) {
  static const char* const kMeanings[] = {
      "drop file",
      "drop-file kind",
      "serial interrupt line",
      "serial speed",
      "reserved",
      "reserved",
      "reserved",
      "base name",
      "tabulation, ANSI",
      "tabulation, plain",
      "voting log, ANSI",
      "voting log, plain",
      "title",
      "footer",
  };
  return line <= 14 ? kMeanings[line - 1] : "choice";
}

// Every line as the door's reader reads it, for the sysop to compare with
// what was meant; the judgements follow in their sections.
void ListConfigLines(const std::string& name, Findings& report) {
  ConfigFile config;
  if (!config.Open(name)) return;
  std::vector<std::string> lines(kConfigLines);
  for (std::string& line : lines) line = config.NextLine();
  int last = kConfigLines;
  while (last > kFirstChoiceLine - 1 && lines[last - 1].empty()) --last;
  for (int line = 1; line <= last; ++line) {
    std::string label = "line " + std::to_string(line) + " (" + LineMeaning(line);
    if (line >= kFirstChoiceLine) label += " " + std::to_string(line - kFirstChoiceLine + 1);
    // Text lines as the door uses them; paths and the base name as bytes.
    const std::string text = line >= kTitleLine ? TextIn(config.Form(), lines[line - 1]) : lines[line - 1];
    report.Ok(label + "): " + (text.empty() ? "(empty)" : ShownText(text)));
  }
}

bool CheckConfigurationFile(const std::string& name, Findings& report) {
  report.Section("configuration " + name);
  std::string problem;
  try {
    problem = FileProblem(name);
  } catch (const DoorFailure& failure) {
    report.Fault(failure.what());
    return false;
  }
  if (problem == kEmptyFileProblem) NoteEmptyFile("config file", NamedWithDirectory(name), report);
  if (!problem.empty()) {
    report.Fault(ConfigFileFault(name, problem));
    return false;
  }
  report.Ok("config file " + NamedWithDirectory(name));
  ListConfigLines(name, report);
  return true;
}

void ReportCaller(const CallerInfo& caller, Findings& report) {
  report.Ok("drop file " + caller.DropFilePath + " found as " + ResolvePath(caller.DropFilePath) + ", kind " +
            std::to_string(caller.DropFileKind) + " (" + DropFileKindName(caller.DropFileKind) + ")");
  report.Ok("caller " + ShownText(caller.UserName) + " from " + ShownText(caller.Location) + ", connection " +
            ShownText(caller.ConnectText) + ", " + (caller.AnsiEnabled ? "ANSI" : "no ANSI"));
  report.Ok("port " + caller.CommDevice + " at " + caller.CommSpeed + " (device string " + CommDeviceString(caller) +
            ")");
}

void ReportTime(const CallerInfo& caller, Findings& report) {
  const std::int32_t seconds = TimeLimitSeconds(caller);
  if (seconds <= 0) {
    report.Ok("time: none left; the door puts the caller out at once");
    return;
  }
  const char* why = caller.MinutesLeft == 0 ? " (the drop file's minutes less one are 0: 59 s)"
                                            : " (the drop file's minutes less one)";
  report.Ok("time: the caller may stay " + std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) +
            " s" + why);
}

enum class DropFileChecked {
  kRead,         // or local mode
  kNotThereYet,  // the BBS writes it at each call: the caller, port and time are not known
  kStopped,      // the door would end before the poll (a fault here)
};

// Lines 1-4, then local mode or the drop file, as DoorStartup takes them.
DropFileChecked CheckDropFile(const std::string& name, const std::string& tail, CallerInfo& caller, ConfigFile& config,
                              CheckReport& report) {
  report.Section("drop file");
  const bool local_switch = HasLocalSwitch(tail);
  const bool caller_on_stdio = !local_switch && AnyCallerOnStandardIo();
  const int faults_before = report.Faults();
  try {
    const std::optional<DropFileWord> named = FindDropFileWord(tail);
    std::string reason;
    bool read = false;
    if (named && !local_switch) {
      read = ReadDoorConfig(caller, config, name, *named, CheckMode::kReadOnly, report);
      // Not there yet between calls: the check goes on without a caller.
      if (!read && report.Faults() == faults_before) return DropFileChecked::kNotThereYet;
    } else {
      reason = ReadDoorConfig(caller, config, name, CheckMode::kReadOnly);
      if (named) report.Note(DropFileWordIgnoredNote(*named));
      read = !local_switch && !caller.LocalMode;
    }
    if (local_switch) {
      caller.LocalMode = true;
      report.Ok("/L: local mode, the sysop is the caller; no drop file is read");
    } else if (!named && caller.LocalMode && reason == kNoSuchFileProblem) {
      report.Note(DropFileNotThereYetNote(caller.DropFilePath));
      return DropFileChecked::kNotThereYet;
    } else if (!named && caller.LocalMode) {
      if (reason == kEmptyFileProblem) NoteEmptyFile("drop file", caller.DropFilePath, report);
      CheckLocalFallBack(caller, reason, AnyCallerLineNamed(), caller_on_stdio, report);
    } else if (read) {
      const std::string note = ReadDropFile(caller);
      ReportCaller(caller, report);
      if (!note.empty()) report.Note(note);
      CheckDropFilePort(caller, caller_on_stdio, report);
    }
  } catch (const DoorFailure& failure) {
    report.Fault(failure.what());
  }
  DoorSettings settings;
  FillDoorSettings(settings);
  SetTimeLimit(caller, settings);
  if (!caller.LocalMode) ReportTime(caller, report);
  return report.Faults() == faults_before ? DropFileChecked::kRead : DropFileChecked::kStopped;
}

// The port the drop file names, looked at without opening it.
void CheckCallerPort(const CallerInfo& caller, Findings& report) {
  if (caller.LocalMode) {
    report.Ok("none: local mode, the sysop's screen and keyboard");
    return;
  }
  if (caller.CommPort <= 0) {
    report.Ok("none: the drop file names no port (" + caller.CommDevice + ", a logon at the BBS's console)");
    return;
  }
  if (caller.SocketHandle >= 0) {
    report.Ok("DOOR32.SYS line 2: socket handle " + std::to_string(caller.SocketHandle) +
              ", taken when the door runs if it is a connected socket of the door's own; otherwise the caller is "
              "on the port below");
  }
  try {
    const CommDeviceSpec spec = ParseCommDevice(CommDeviceString(caller));
    report.Ok(CheckCommLine(spec.port, spec.speed));
  } catch (const DoorFailure& failure) {
    report.Fault(failure.what());
  }
}

// What the door would open for the caller; without the drop file, only the
// watch view.
void CheckCallerLine(const CallerInfo& caller, DropFileChecked drop_file, Findings& report) {
  report.Section("caller's line");
  if (drop_file == DropFileChecked::kRead) CheckCallerPort(caller, report);
  CheckWatchLine(report);
}

// A lock file of the door's user that others may open, as older runs made
// them: the door's voter check takes their rights away, and says so first.
void NoteLockOthersMayOpen(const std::string& base, Findings& report) {
  const std::string path = ResolvePath(LockFileName(base));
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & S_IRWXO) == 0) return;
  report.Note(LockOpenToOthersNote("lock file", path));
}

// What the run that finds the journal does with it, for the sysop.
std::string JournalSettlingNote(const std::string& name, const JournalReading& reading) {
  switch (reading.kind) {
    case JournalReading::Kind::kTorn:
      return "journal " + name +
             ": cut short while it was written, before the poll's files changed; the next run's "
             "voter check removes it";
    case JournalReading::Kind::kVote:
      if (reading.vote->refused) {
        return "journal " + name +
               ": a vote that failed and could not be undone at once; the next run's voter check undoes it, and the "
               "counts below are before that";
      }
      return "journal " + name +
             ": a vote a run left half-recorded when it died; the next run's voter check settles it (keeps the vote "
             "when its record is whole, else puts the counts and records back), and the counts below are before that";
    case JournalReading::Kind::kChange:
    case JournalReading::Kind::kUnknown:
      break;
  }
  return "journal " + name +
         ": a changed vote a run left half-made when it died; the next run's voter check puts the old vote back, and "
         "the counts below are before that";
}

// The journal as the door's voter check reads it (read, never settled), then
// what the voter check says of damaged files, under a shared lock when the
// poll has a lock file. False when the journal stops the poll: a fault of a
// single poll; in a booth (booth_poll) the poll is closed, as the door says.
bool CheckPollDamage(const std::string& base, Findings& report, const BoothPoll* booth_poll = nullptr) {
  NoteLockOthersMayOpen(base, report);
  const PlatformFile lock("lock file", ResolvePath(LockFileName(base)), PlatformFile::Mode::kReadIfPresent);
  if (lock.IsOpen() && !lock.LockSharedUntilSignal()) return true;
  const std::string journal_path = ResolvePath(JournalFileName(base));
  const PlatformFile journal("journal file", journal_path, PlatformFile::Mode::kReadIfPresent);
  if (journal.IsOpen()) {
    const JournalReading reading = ReadJournal(journal.ReadAt(0, kMostJournalBytes));
    if (reading.kind == JournalReading::Kind::kUnknown) {
      if (booth_poll == nullptr) {
        report.Fault(UnknownJournalText(journal_path, reading));
      } else {
        BoothPoll closed = *booth_poll;
        closed.closed_reason = UnknownJournalText(journal_path, reading);
        report.Note(ClosedPollNote(closed));
      }
      return false;
    }
    if (!JournalFitsPollFiles(base, reading)) {
      report.Note("journal " + journal_path +
                  ": reaches past the ends of the voter and tally files, so no vote on them wrote it; the next run's "
                  "voter check removes it as torn and leaves the files as they are");
      for (const std::string& damage : FindPollDamage(base)) report.Note(damage);
      return true;
    }
    report.Note(JournalSettlingNote(journal_path, reading));
    if (reading.kind != JournalReading::Kind::kTorn && !reading.kind_byte_agrees) {
      report.Note(JournalKindNote(journal_path, reading));
    }
  }
  for (const std::string& damage : FindPollDamage(base)) report.Note(damage);
  return true;
}

// A file the check could not open: "not there yet" only when it is not there.
void ReportUnopened(const std::string& what, const std::string& name, const std::string& path, Findings& report) {
  if (PathExists(path)) {
    report.Note(what + " " + name + ": there, but this user cannot read it");
  } else {
    report.Ok(what + " " + name + ": not there yet");
  }
}

// The counts and records as they stand (under a shared lock when the poll
// has a lock file, so no vote is seen half-way), without the rollback the
// door's voter check would make first.
void CheckPollFiles(const std::string& base, const std::vector<std::string>& items, Findings& report) {
  const PlatformFile lock("lock file", ResolvePath(LockFileName(base)), PlatformFile::Mode::kReadIfPresent);
  if (lock.IsOpen() && !lock.LockSharedUntilSignal()) return;
  const std::string voter_path = ResolvePath(VoterFileName(base));
  const std::string tally_path = ResolvePath(TallyFileName(base));
  const PlatformFile voters("voter file", voter_path, PlatformFile::Mode::kReadIfPresent);
  const PlatformFile tally("tally file", tally_path, PlatformFile::Mode::kReadIfPresent);
  if (voters.IsOpen()) {
    report.Ok("voter file " + VoterFileName(base) + ": " + std::to_string(VoterRecordCount(voters.Size())) +
              " records");
  } else {
    ReportUnopened("voter file", VoterFileName(base), voter_path, report);
  }
  if (!tally.IsOpen()) {
    ReportUnopened("tally file", TallyFileName(base), tally_path, report);
  } else {
    const std::string bytes = tally.ReadAt(0, items.size() * kInt16Size);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::size_t at = i * kInt16Size;
      const int count = at + kInt16Size <= bytes.size() ? DecodeInt16(std::string_view(bytes).substr(at)) : 0;
      report.Ok("tally file " + TallyFileName(base) + ", choice " + std::to_string(i + 1) + " (" +
                ShownText(items[i].substr(1, items[i].size() - 2)) + "): " + std::to_string(count) + " votes");
    }
  }
}

// The rows a screen fills on the 80x25 console, played through the door's
// own interpreter as ShowTextFile sends it: the last row the cursor reached,
// less one when the screen ended with a line end at the start of a row.
int ScreenRows(const std::string& path, const std::string& name, Findings& report) {
  auto lines = ReadTextLines(path, "screen");
  if (!lines) return -1;
  // A plain screen may be saved as UTF-8; ANSI art is code page 437.
  if (name.ends_with(".asc")) {
    for (const std::string& note : TakeScreenText(*lines, name)) report.Note(note);
  }
  Console console;
  LocalAnsi local(console);
  int last_row = 1;
  for (const std::string& line : *lines) {
    LocalWrite(local, LineEnd::kCrLf, line);
    last_row = std::max(last_row, console.CursorRow());
  }
  return console.CursorColumn() == 1 ? last_row - 1 : last_row;
}

// Which screen each kind of caller gets, as ShowBallotScreen chooses: the
// ANSI one, else the plain one, which is also every other caller's.
void CheckScreen(const std::string& who, const std::string& name, Findings& report) {
  const TextFileLookup found = LookUpTextFile(name, CheckMode::kReadOnly);
  if (found.found == TextFileFound::kEmpty) NoteEmptyFile("ballot screen", found.path, report);
  if (found.found == TextFileFound::kTooLarge) {
    report.Note(who + " get " + found.path + ": above " + std::to_string(kLargestTextFile) +
                " bytes, so the door shows a cleared screen instead");
    return;
  }
  const int rows = ScreenRows(found.path, name, report);
  if (rows < 0) {
    report.Note(who + " get " + found.path + ": cannot be read, so the door shows no screen");
    return;
  }
  const std::string says = who + " get " + found.path + ", " + std::to_string(rows) + " rows";
  if (rows >= kListTopRow) {
    report.Note(says + ": the list of choices from row 8 overlaps it");
  } else {
    report.Ok(says + ", above the list from row 8");
  }
}

void CheckBallotScreens(const PollConfig& poll, Findings& report) {
  report.Section("ballot screens");
  const std::string ansi_screen = poll.FilesBase() + ".ans";
  const std::string plain_screen = poll.FilesBase() + ".asc";
  const bool ansi_there = LookUpTextFile(ansi_screen, CheckMode::kReadOnly).found == TextFileFound::kThere;
  const bool plain_there = LookUpTextFile(plain_screen, CheckMode::kReadOnly).found == TextFileFound::kThere;
  if (ansi_there) CheckScreen("callers with ANSI", ansi_screen, report);
  if (plain_there) CheckScreen(ansi_there ? "callers without ANSI" : "all callers", plain_screen, report);
  if (!plain_there) {
    for (const std::string& name : {ansi_screen, plain_screen}) {
      const TextFileLookup found = LookUpTextFile(name, CheckMode::kReadOnly);
      if (found.found == TextFileFound::kEmpty) NoteEmptyFile("ballot screen", found.path, report);
    }
    report.Note(NoBallotScreenNote(poll) + (ansi_there ? " (for callers without ANSI)" : ""));
  }
}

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
void CheckPoll(const std::string& name, ConfigFile& config, CheckReport& report) {
  report.Section("poll");
  const std::function<std::string()> next_line = [&config] { return config.NextLine(); };
  PollConfig poll = ReadPollConfig(next_line, config.Form());
  CheckConfigTextForm(name, config.FileForm(), report);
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
  ReportPollLines(name, poll, report);
  CheckPollFilesAndScreens(poll, ChoiceItemsFrom(lines), report);
}

// After the start-up, as the door says them.
void NoteIgnoredWords(const BoothCommand& command, Findings& report) {
  for (const std::string& word : command.ignored_words) report.Note(IgnoredWordNote(word));
  for (const std::string& word : command.drop_file_words) report.Note(DropFileAsPollNote(word));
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
  const DropFileChecked drop_file = CheckDropFile(first, tail, caller, config, report);
  if (drop_file == DropFileChecked::kStopped) return;
  CheckCallerLine(caller, drop_file, report);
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
    // A journal the door will not settle closes its poll alone.
    if (!CheckPollDamage(poll.config.FilesBase(), report, &poll)) continue;
    ReportPollLines(poll.config_path, poll.config, report);
    CheckPollFilesAndScreens(poll.config, poll.items, report);
  }
}

void CheckOneConfiguration(const BoothCommand& command, const std::string& tail, CheckReport& report) {
  const std::string& name = command.config_files.front();
  report.StartConfiguration();
  if (!CheckConfigurationFile(name, report)) return;
  CallerInfo caller;
  ConfigFile config;
  const DropFileChecked drop_file = CheckDropFile(name, tail, caller, config, report);
  if (drop_file == DropFileChecked::kStopped) return;
  CheckCallerLine(caller, drop_file, report);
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
