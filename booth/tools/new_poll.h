// pollwick --new: a poll ready to run from one command, in the directory the
// poll will live in: its configuration and its two ballot screens, and no
// other file.
#pragma once

#include <string>
#include <vector>

namespace pollwick {

struct NewPoll {
  // Line 5 from --closes=DATE, --level=N and --writein, "" for none.
  std::string option_line;
  std::string base_name;
  std::string title;                 // UTF-8, as typed
  std::vector<std::string> choices;  // UTF-8, as typed
};

// The arguments after --new: the options, the base name, the title, then
// the choices.
NewPoll NewPollFromArguments(const std::vector<std::string>& arguments);
// Why the poll cannot be made as asked, for the sysop; "" when it can.
// Files of the poll that exist already (in any letter case, as the door
// would find them) are named: --new never writes over a file, and a voter or
// tally file there would hand the new poll someone else's votes.
std::string NewPollRefusal(const NewPoll& poll);
// Writes <base>.cfg, <base>.asc and <base>.ans; a file that appeared
// meanwhile or cannot be written is a DoorFailure, and the files this call
// made are removed again.
void WriteNewPoll(const NewPoll& poll);
// The three names, in the order they are written.
std::vector<std::string> NewPollFileNames(const std::string& base_name);

// The configuration's bytes: lines 1-4 for a DOOR.SYS in the poll's
// directory, line 5 the options (empty without any), lines 6-7 empty, the base name, the four report names, the
// title, an empty footer, the choices; texts in code page 437.
std::string NewPollConfiguration(const NewPoll& poll);

// "pollwick --new ..." from main: 0 when written, 10 (with one line for the
// sysop) when refused or failed.
int RunNewPoll(const std::vector<std::string>& arguments);

}  // namespace pollwick
