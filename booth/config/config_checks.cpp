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

void CheckConfigTextForm(const std::string& config_path, const TextFileForm& form, Findings& findings) {
  const std::string named = "config file " + config_path + ": ";
  if (form.byte_order_mark) findings.Note(named + "starts with a UTF-8 byte-order mark; the mark is dropped");
  if (form.form == TextForm::kUtf8) findings.Note(ReadAsUtf8Note(config_path));
  if (form.utf8_line_in_cp437 != 0) findings.Note(named + Cp437WithUtf8Note(form.utf8_line_in_cp437));
}

std::optional<SetupFault> CheckOptionLine(const PollConfig& config) {
  if (config.Options.fault.empty()) return std::nullopt;
  return SetupFault{kInvalidOptionMessage, config.Options.fault};
}

std::optional<SetupFault> CheckBaseName(const std::string& config_path, const PollConfig& config, Findings& findings) {
  if (!IsValidBaseName(config.BaseName)) return SetupFault{kInvalidBaseNameMessage, kInvalidBaseNameNote};
  if (!config.BaseName.empty()) return std::nullopt;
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
  if (ChoiceItemsFrom(lines).size() < kMinimumChoices) return SetupFault{kTooFewChoicesMessage, kTooFewChoicesNote};
  return std::nullopt;
}

namespace {

struct NamedFile {
  std::string what;  // "tally file"
  std::string path;
};

std::vector<NamedFile> FilesOfThePolls(const std::vector<PollOfTheRun>& polls) {
  std::vector<NamedFile> files = {{"error log", kErrorLogName}, {"sysop's log", kSysopLogName}};
  for (const PollOfTheRun& poll : polls) {
    const std::string& base = poll.base_name;
    const std::string of = " of config file " + poll.config_path;
    files.push_back({"config file", poll.config_path});
    files.push_back({"voter file" + of, VoterFileName(base)});
    files.push_back({"tally file" + of, TallyFileName(base)});
    files.push_back({"journal file" + of, JournalFileName(base)});
    files.push_back({"lock file" + of, LockFileName(base)});
    files.push_back({"added answers file" + of, AnswerFileName(base)});
    files.push_back({"ANSI ballot screen" + of, base + ".ans"});
    files.push_back({"plain ballot screen" + of, base + ".asc"});
  }
  return files;
}

}  // namespace

std::optional<SetupFault> CheckReportLines(const PollConfig& config, const std::vector<PollOfTheRun>& polls) {
  // As the door opens them: a relative one in the poll's directory.
  const struct {
    std::string path;
    int line;
  } reports[] = {{config.InDirectory(config.TabulationAnsiPath), 9},
                 {config.InDirectory(config.TabulationPlainPath), 10},
                 {config.InDirectory(config.VotingLogAnsiPath), 11},
                 {config.InDirectory(config.VotingLogPlainPath), 12}};
  const std::vector<NamedFile> files = FilesOfThePolls(polls);
  for (const auto& report : reports) {
    if (report.path.empty()) continue;  // its own fault, when the report is written
    for (const NamedFile& file : files) {
      if (!NameOneFile(report.path, file.path)) continue;
      const std::string line = std::to_string(report.line);
      return SetupFault{"Invalid filename on line " + line + " of Pollwick config file!",
                        "line " + line + ": the report path " + report.path + " names the " + file.what + " " +
                            file.path + ", which the first vote would overwrite; give the report a file of its own"};
    }
  }
  return std::nullopt;
}

void CheckNewPoll(const PollConfig& config, Findings& findings) {
  const std::string base = config.FilesBase();
  if (FindPath(VoterFileName(base)).exists || FindPath(TallyFileName(base)).exists) return;
  std::string note = "starting a new poll in " + ShownDirectory(config.Directory);
  if (!config.Directory.empty()) note += ", beside the config file, not in the current directory " + CurrentDirectory();
  findings.Note(note);
}

std::string NoBallotScreenNote(const PollConfig& config) {
  return "no ballot screen " + config.BaseName + ".asc in " + ShownDirectory(config.Directory);
}

}  // namespace pollwick
