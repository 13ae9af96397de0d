// Splits the command tail into the polls' files and the words left over.
#include "booth/config/booth_command.h"

#include "door/startup/door_config.h"
#include "platform/files/files.h"

namespace pollwick {

BoothCommand ParseBoothCommand(std::string_view command_tail) {
  BoothCommand command;
  const std::vector<std::string> words = CommandWords(command_tail);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i == 0) {
      command.config_files.push_back(words[i]);
    } else if (IsSwitchWord(words[i])) {
      continue;
    } else if (RegularFileSize(ResolvePath(words[i]))) {
      // Only a regular file: a directory or a device is no poll.
      command.config_files.push_back(words[i]);
    } else {
      command.ignored_words.push_back(words[i]);
    }
  }
  return command;
}

}  // namespace pollwick
