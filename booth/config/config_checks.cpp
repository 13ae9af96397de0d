// The poll's findings and their texts, one home for the poll flow and for
// pollwick --check.
#include "booth/config/config_checks.h"

#include "booth/config/poll_directory.h"
#include "booth/store/poll_file_names.h"
#include "booth/store/vote_store.h"
#include "door/session/exit_door.h"
#include "platform/files/files.h"
#include "platform/os/sysop_channel.h"

namespace pollwick {

std::string SetupFaultLine(const std::string& config_path, const std::string& sysop_note) {
  return "config file " + config_path + ", " + sysop_note;
}

// The notes are independent, so a file can get the byte-order-mark note and the UTF-8 note
// together.
void CheckConfigTextForm(const std::string& config_path, const TextFileForm& form, Findings& findings) {
  const std::string named = "config file " + config_path + ": ";
  if (form.byte_order_mark) findings.Note(named + "starts with a UTF-8 byte-order mark; the mark is dropped");
  if (form.form == TextForm::kUtf8) findings.Note(ReadAsUtf8Note(config_path));
  // The value is the number of a line that also reads as UTF-8; 0 means there is none.
  if (form.utf8_line_in_cp437 != 0) findings.Note(named + Cp437WithUtf8Note(form.utf8_line_in_cp437));
}

std::optional<SetupFault> CheckOptionLine(const PollConfig& config) {
  if (config.Options.fault.empty()) return std::nullopt;
  return SetupFault{kInvalidOptionMessage, config.Options.fault};
}

// A fault that stops the poll is returned, while one the poll can run on with goes into findings,
// so the caller has to look at both.
std::optional<SetupFault> CheckBaseName(const std::string& config_path, const PollConfig& config, Findings& findings) {
  // An empty name passes this test, since a check of all its characters has none to refuse; the
  // lines below judge it on its own.
  if (!IsValidBaseName(config.BaseName)) return SetupFault{kInvalidBaseNameMessage, kInvalidBaseNameNote};
  if (!config.BaseName.empty()) return std::nullopt;
  // Records already stored under the empty name decide the outcome: without them the poll is
  // refused, with them it keeps running on those files and the sysop gets a note.
  if (!PollHasRecords(config.FilesBase())) return SetupFault{kInvalidBaseNameMessage, kEmptyBaseNameNote};
  findings.Note(SetupFaultLine(config_path, EmptyBaseNameKeptNote(ShownDirectory(config.Directory))));
  return std::nullopt;
}

std::optional<SetupFault> CheckChoiceLines(const std::string& config_path, const PollConfig& config,
                                           const std::vector<std::string>& lines, Findings& findings) {
  if (const int blank = BlankChoiceLine(lines); blank != 0) {
    if (!PollHasRecords(config.FilesBase())) return SetupFault{BlankChoiceMessage(blank), BlankChoiceNote(blank)};
    findings.Note(SetupFaultLine(config_path, BlankChoiceKeptNote(blank)));
  }
  // Reached also after the note above, so a poll with votes can still fail here. The count is of
  // non-blank lines: "Yes", blank, "No" makes two items and passes.
  if (ChoiceItemsFrom(lines).size() < kMinimumChoices) return SetupFault{kTooFewChoicesMessage, kTooFewChoicesNote};
  return std::nullopt;
}

FilesOfTheRun::FilesOfTheRun(const std::vector<PollOfTheRun>& polls) {
  const auto add = [this](std::string what, std::string path) {
    // The place is worked out before path is moved into the list; the other way round it would be
    // taken from a moved-from string.
    FilePlace place = PlaceOf(path);
    files_.push_back({std::move(what), std::move(path), std::move(place)});
  };
  // The two logs belong to the run, not to a poll, so they are entered once; each poll then adds
  // eight files. Two polls make 18 entries.
  add("error log", kErrorLogName);
  add("sysop's log", kSysopLogName);
  for (const PollOfTheRun& poll : polls) {
    const std::string& base = poll.base_name;
    const std::string of = " of config file " + poll.config_path;
    add("config file", poll.config_path);
    add("voter file" + of, VoterFileName(base));
    add("tally file" + of, TallyFileName(base));
    add("journal file" + of, JournalFileName(base));
    add("lock file" + of, LockFileName(base));
    add("added answers file" + of, AnswerFileName(base));
    add("ANSI ballot screen" + of, base + ".ans");
    add("plain ballot screen" + of, base + ".asc");
  }
}

std::optional<SetupFault> FilesOfTheRun::CheckReportLines(const PollConfig& config) {
  // As the door opens them: a relative one in the poll's directory.
  const struct {
    std::string path;
    int line;
  } reports[] = {{config.InDirectory(config.TabulationAnsiPath), 9},
                 {config.InDirectory(config.TabulationPlainPath), 10},
                 {config.InDirectory(config.VotingLogAnsiPath), 11},
                 {config.InDirectory(config.VotingLogPlainPath), 12}};
  for (const auto& report : reports) {
    if (report.path.empty()) continue;  // its own fault, when the report is written
    const FilePlace place = PlaceOf(report.path);
    for (const NamedFile& file : files_) {
      // Places are compared, not spellings, so SECOND.TAB or a link can match second.tab. The note
      // below gives both the path as configured and the file's own.
      if (!NameOneFile(place, file.place)) continue;
      const std::string line = std::to_string(report.line);
      return SetupFault{"Invalid filename on line " + line + " of Pollwick config file!",
                        "line " + line + ": the report path " + report.path + " names the " + file.what + " " +
                            file.path + ", which the first vote would overwrite; give the report a file of its own"};
    }
  }
  return std::nullopt;
}

// Builds the whole file list for one call and drops it; a caller with several polls keeps one
// FilesOfTheRun instead.
std::optional<SetupFault> CheckReportLines(const PollConfig& config, const std::vector<PollOfTheRun>& polls) {
  return FilesOfTheRun(polls).CheckReportLines(config);
}

void CheckNewPoll(const PollConfig& config, Findings& findings) {
  const std::string base = config.FilesBase();
  // One of the two files is enough for the poll to count as begun, so the note needs both to be
  // absent.
  if (FindPath(VoterFileName(base)).exists || FindPath(TallyFileName(base)).exists) return;
  std::string note = "starting a new poll in " + ShownDirectory(config.Directory);
  if (!config.Directory.empty()) note += ", beside the config file, not in the current directory " + CurrentDirectory();
  findings.Note(note);
}

std::string NoBallotScreenNote(const PollConfig& config) {
  return "no ballot screen " + config.BaseName + ".asc in " + ShownDirectory(config.Directory);
}

}  // namespace pollwick
