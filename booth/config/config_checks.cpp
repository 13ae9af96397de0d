// The poll's findings and their texts, one home for the poll flow and for
// pollwick --check.
#include "booth/config/config_checks.h"

#include "booth/config/poll_directory.h"
#include "booth/store/poll_file_names.h"
#include "booth/store/vote_store.h"
#include "platform/files/files.h"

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
