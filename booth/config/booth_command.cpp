// Splits the command tail into the polls' files and the words left over.
#include "booth/config/booth_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "door/startup/config_file.h"
#include "door/startup/door_config.h"
#include "door/startup/drop_file_word.h"
#include "platform/files/files.h"

namespace pollwick {

namespace {

struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

// Which regular file a name is, if any. The look is the trust walk the file's
// read makes later, so the name is looked at once; a link the walk refuses
// is judged here by the kernel's look, and refused where the file is read.
std::optional<FileIdentity> RegularFileOf(const std::string& name) {
  if (name.empty()) return std::nullopt;
  const std::string path = ResolvePath(name);
  try {
    const TrustedTarget target("file", path, TrustedTarget::Access::kRead);
    if (target.Error() == 0) {
      if (!target.Exists()) return std::nullopt;
      return FileIdentity{static_cast<dev_t>(target.Device()), static_cast<ino_t>(target.Inode())};
    }
  } catch (const FileSafetyFault&) {}
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

// The drop files this run may be handed: configuration line 1 of the first
// file and the /D: word's file, those that are there.
std::vector<FileIdentity> DropFilesOfTheRun(const std::vector<std::string>& words) {
  std::vector<FileIdentity> files;
  ConfigFile config;
  if (!words.empty() && config.Open(ResolvePath(words.front()))) {
    if (const auto line_1 = RegularFileOf(config.NextLine())) files.push_back(*line_1);
  }
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (!IsDropFileWord(words[i])) continue;
    if (const auto named = RegularFileOf(words[i].substr(3))) files.push_back(*named);
  }
  return files;
}

bool IsDropFile(const std::string& word, const FileIdentity& identity, const std::vector<FileIdentity>& drop_files) {
  if (DropFileKindOfName(word) != 0) return true;
  return std::find(drop_files.begin(), drop_files.end(), identity) != drop_files.end();
}

}  // namespace

BoothCommand ParseBoothCommand(std::string_view command_tail) {
  BoothCommand command;
  const std::vector<std::string> words = CommandWords(command_tail);
  std::optional<std::vector<FileIdentity>> drop_files;  // looked up at the first file named
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i == 0) {
      command.config_files.push_back(words[i]);
      continue;
    }
    if (IsSwitchWord(words[i]) || IsDropFileWord(words[i])) continue;
    // One look at the word's file: only a regular file is a poll (a
    // directory or a device is none), and which file it is.
    if (const std::optional<FileIdentity> file = RegularFileOf(words[i])) {
      if (!drop_files) drop_files = DropFilesOfTheRun(words);
      if (IsDropFile(words[i], *file, *drop_files)) {
        command.drop_file_words.push_back(words[i]);
      } else {
        command.config_files.push_back(words[i]);
      }
    } else {
      command.ignored_words.push_back(words[i]);
    }
  }
  return command;
}

std::string DropFileAsPollNote(const std::string& word) {
  return word + " on the command line is a drop file, not a poll; use /D:" + word;
}

}  // namespace pollwick
