// The booth's command line: pollwick <config> [<config> ...] [switches]. The
// first word is always the first configuration file; a later word is a
// switch word (door_config.h), a further poll's configuration file when it
// names an existing regular file, or else ignored with a note for the sysop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pollwick {

struct BoothCommand {
  std::vector<std::string> config_files;   // the first one first; empty for an empty tail
  std::vector<std::string> ignored_words;  // neither switches nor files
};

BoothCommand ParseBoothCommand(std::string_view command_tail);

}  // namespace pollwick
