// The booth's command line: pollwick <config> [<config> ...] [switches]. The
// first word is always the first configuration file; a later word is a
// switch word (door_config.h), the /D: word of the drop file
// (drop_file_word.h), a further poll's configuration file when it names an
// existing regular file, or else ignored with a note for the sysop. A file
// that is a drop file is no poll: one with a drop file's name (DOOR.SYS and
// the others), or the very file configuration line 1 or the /D: word names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pollwick {

struct BoothCommand {
  std::vector<std::string> config_files;     // the first one first; empty for an empty tail
  std::vector<std::string> ignored_words;    // neither switches nor files
  std::vector<std::string> drop_file_words;  // files that are drop files, named as polls
};

BoothCommand ParseBoothCommand(std::string_view command_tail);

// "DOOR.SYS on the command line is a drop file, not a poll; use /D:DOOR.SYS".
std::string DropFileAsPollNote(const std::string& word);

}  // namespace pollwick
