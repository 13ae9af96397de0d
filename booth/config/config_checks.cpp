// The poll's findings and their texts, one home for the poll flow and for
// pollwick --check.
#include "booth/config/config_checks.h"

#include "booth/store/poll_file_names.h"
#include "booth/store/vote_store.h"
#include "platform/files/files.h"

namespace pollwick {

namespace {

// Where the poll's files are looked for and made: the directory the door runs in.
std::string PollDirectory() { return CurrentDirectory(); }

}  // namespace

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
  if (!PollHasRecords(config.BaseName)) return SetupFault{kInvalidBaseNameMessage, kEmptyBaseNameNote};
  findings.Note(SetupFaultLine(config_path, EmptyBaseNameKeptNote(PollDirectory())));
  return std::nullopt;
}

std::optional<SetupFault> CheckChoiceLines(const std::string& config_path, const std::string& base_name,
                                           const std::vector<std::string>& lines, Findings& findings) {
  if (const int blank = BlankChoiceLine(lines); blank != 0) {
    if (!PollHasRecords(base_name)) return SetupFault{BlankChoiceMessage(blank), BlankChoiceNote(blank)};
    findings.Note(SetupFaultLine(config_path, BlankChoiceKeptNote(blank)));
  }
  if (ChoiceItemsFrom(lines).size() < kMinimumChoices) return SetupFault{kTooFewChoicesMessage, kTooFewChoicesNote};
  return std::nullopt;
}

void CheckNewPoll(const std::string& base_name, Findings& findings) {
  if (!FindPath(VoterFileName(base_name)).exists && !FindPath(TallyFileName(base_name)).exists) {
    findings.Note("starting a new poll in " + PollDirectory());
  }
}

std::string NoBallotScreenNote(const std::string& plain_screen) {
  return "no ballot screen " + plain_screen + " in " + PollDirectory();
}

}  // namespace pollwick
