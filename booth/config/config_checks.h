// The poll's judgements of its own configuration lines and files, as
// findings with the texts the sysop reads: the poll flow acts on them,
// pollwick --check prints them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "booth/config/poll_config.h"
#include "door/text/utf8_text.h"
#include "platform/base/findings.h"
#include "platform/files/files.h"

namespace pollwick {

// A set-up fault the caller is told of (the error reporter's message) and
// the sysop reads (after the configuration file's name).
struct SetupFault {
  std::string caller_message;
  std::string sysop_note;
};

// "config file PATH, NOTE": the sysop's line of a set-up fault.
std::string SetupFaultLine(const std::string& config_path, const std::string& sysop_note);

// How the configuration reads, as notes naming it: a byte-order mark
// dropped, the file read as UTF-8 (text lines turned into code page 437), or
// read as code page 437 though a line also reads as UTF-8.
void CheckConfigTextForm(const std::string& config_path, const TextFileForm& form, Findings& findings);

// Line 5: an option line with a word that is not a usable option.
std::optional<SetupFault> CheckOptionLine(const PollConfig& config);

// Line 8. An empty base name in a poll with votes is a note (the run goes on
// with the hidden files); in a new poll it is the fault returned.
std::optional<SetupFault> CheckBaseName(const std::string& config_path, const PollConfig& config, Findings& findings);
// A poll of the run: its configuration file and its files without their
// extension, in the poll's directory (PollConfig::FilesBase).
struct PollOfTheRun {
  std::string config_path;
  std::string base_name;
};
// Lines 9-12: a report path that names a file of a poll of the run (its
// voter, tally, journal or lock file, its configuration file or a ballot
// screen), after links and letter case are resolved as the door opens them,
// or the door's error.log or pollwick.log, is the fault returned: the first
// vote would overwrite that file with the report.
std::optional<SetupFault> CheckReportLines(const PollConfig& config, const std::vector<PollOfTheRun>& polls);
// The same for the polls of a booth: where each file of the run lies is
// found once, and each poll's report lines are compared with them all.
class FilesOfTheRun {
 public:
  explicit FilesOfTheRun(const std::vector<PollOfTheRun>& polls);
  std::optional<SetupFault> CheckReportLines(const PollConfig& config);

 private:
  struct NamedFile {
    std::string what;  // "tally file of config file a.cfg"
    std::string path;
    FilePlace place;
  };
  std::vector<NamedFile> files_;
};
// Lines 15-24 as read: a blank line among the choices (a fault in a new
// poll, a note in one with votes) and fewer than two choices.
std::optional<SetupFault> CheckChoiceLines(const std::string& config_path, const PollConfig& config,
                                           const std::vector<std::string>& lines, Findings& findings);
// Neither voter nor tally file yet in the poll's directory: the first vote
// starts the poll there (the note names the directory).
void CheckNewPoll(const PollConfig& config, Findings& findings);
// The note when no ballot screen is there to show (naming the plain one,
// the last looked for, and the poll's directory).
std::string NoBallotScreenNote(const PollConfig& config);

}  // namespace pollwick
