// The poll's own lines of the configuration file: lines 5-14 name the poll's
// files, the four report paths and the report title and footer; lines 15-24
// hold up to ten choices.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "booth/config/option_line.h"
#include "door/text/utf8_text.h"

namespace pollwick {

inline constexpr char kInvalidBaseNameMessage[] = "Invalid filename on line 8 of Pollwick config file!";
inline constexpr char kTooFewChoicesMessage[] = "Less than two voting choices are listed in the Pollwick config file!!";
// The same faults as the sysop reads them on standard error, after the
// configuration file's name.
inline constexpr char kInvalidBaseNameNote[] = "line 8: the base name of the poll's files is not a usable file name";
inline constexpr char kTooFewChoicesNote[] = "lines 15-24: fewer than two voting choices";
inline constexpr char kEmptyBaseNameNote[] = "line 8: the base name of the poll's files is empty";
// The caller's text for a blank choice line among the choices, with its line number.
std::string BlankChoiceMessage(int line_number);
// The sysop's texts for a blank choice line: the fault, and what follows it
// in a poll whose stored votes keep the run going.
std::string BlankChoiceNote(int line_number);
std::string BlankChoiceKeptNote(int line_number);
// What follows an empty base name in a poll with votes, whose files lie in directory.
std::string EmptyBaseNameKeptNote(const std::string& directory);

// A poll needs at least this many choices.
inline constexpr int kMinimumChoices = 2;
// Lines 15-24.
inline constexpr int kFirstChoiceLine = 15;
inline constexpr int kChoiceLines = 10;

struct PollConfig {
  std::string Reserved5;  // as read; an option line's options are in Options
  LineOptions Options;
  std::string Reserved6;
  std::string Reserved7;
  std::string BaseName;  // the poll's files without extension: .ans .asc .log .tab
  std::string TabulationAnsiPath;
  std::string TabulationPlainPath;
  std::string VotingLogAnsiPath;
  std::string VotingLogPlainPath;
  std::string TitleLine;
  std::string FooterLine;  // empty: the reports have no footer
  // Where the poll's files are found and made (poll_directory.h): "" for the
  // directory the door runs in, else a path ending in "/".
  std::string Directory;

  // The poll's files without their extension, in the poll's directory.
  std::string FilesBase() const { return Directory + BaseName; }
  // A path of the configuration (a report line) as the door opens it: a
  // relative one stands in the poll's directory; an empty or absolute one
  // is taken as it is.
  std::string InDirectory(const std::string& path) const {
    if (path.empty() || path.front() == '/' || path.front() == '\\') return path;
    return Directory + path;
  }
};

// Lines 5-14, with ten calls of next_line in file order; line 5 is read as
// an option line when it is one. Read as UTF-8, the
// title and footer become CP437; the base name and the paths stay bytes.
PollConfig ReadPollConfig(const std::function<std::string()>& next_line, TextForm form = TextForm::kCp437);

// True when every character is one a base name may hold. The set has no full
// stop, colon or backslash, so a base name carries no extension, drive or
// directory. An empty name passes.
bool IsValidBaseName(std::string_view base_name);

// Lines 15-24, with ten calls of next_line. The number of choices is the number
// of non-empty lines (blanks count as text); they are taken from the first lines
// in file order, each as " " + text + " ".
// Read as UTF-8, the choices become CP437.
std::vector<std::string> ReadChoiceItems(const std::function<std::string()>& next_line,
                                         TextForm form = TextForm::kCp437);
// The same in two steps: the ten lines as they stand (in CP437), then the entries.
std::vector<std::string> ReadChoiceLines(const std::function<std::string()>& next_line,
                                         TextForm form = TextForm::kCp437);
std::vector<std::string> ChoiceItemsFrom(const std::vector<std::string>& lines);
// The configuration line number (15-24) of the first choice line that holds
// no character at all and has a choice after it, 0 for none. (A line of
// blanks is a choice; blank lines after the last choice do no harm.)
int BlankChoiceLine(const std::vector<std::string>& lines);

// The sysop's line saying that the configuration file was read as UTF-8.
std::string ReadAsUtf8Note(const std::string& config_path);

}  // namespace pollwick
