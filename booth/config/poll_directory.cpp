// The choice of a poll's directory, made once per poll at start-up.
#include "booth/config/poll_directory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "booth/store/poll_file_names.h"
#include "platform/files/files.h"
#include "platform/files/trusted_path.h"

namespace pollwick {

namespace {

struct DirectoryIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

bool SameDirectory(const DirectoryIdentity& a, const DirectoryIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

// The files whose presence places the poll: the lock file is made by any
// run that merely looked, so it says nothing of where the votes are.
bool HoldsPollFiles(const std::string& directory, const std::string& base_name) {
  const std::string base = directory + base_name;
  return FindPath(VoterFileName(base)).exists || FindPath(TallyFileName(base)).exists ||
         FindPath(JournalFileName(base)).exists;
}

std::string AbsoluteDirectory(const std::string& directory) {
  char buffer[PATH_MAX];
  if (::realpath(directory.c_str(), buffer) == nullptr) return directory;
  const std::string absolute = buffer;
  return absolute == "/" ? absolute : absolute + "/";
}

}  // namespace

std::string ShownDirectory(const std::string& directory) {
  if (directory.empty()) return CurrentDirectory();
  if (directory == "/") return directory;
  return directory.ends_with('/') ? directory.substr(0, directory.size() - 1) : directory;
}

PollDirectory FindPollDirectory(const std::string& config_path, const std::string& base_name, Findings& findings) {
  PollDirectory found;
  const bool files_here = HoldsPollFiles("", base_name);
  struct stat here {};
  struct stat beside {};
  std::string config_directory;
  try {
    const TrustedTarget config("config file", ResolvePath(config_path), TrustedTarget::Access::kRead);
    // A configuration in the directory the door runs in is beside its files.
    if (config.Error() != 0 || config.Directory() == AT_FDCWD) return found;
    if (::stat(".", &here) != 0 || ::fstat(config.Directory(), &beside) != 0) return found;
    config_directory = AbsoluteDirectory(config.DirectoryPath());
  } catch (const FileSafetyFault& fault) {
    // A poll in the current directory needs nothing of the configuration's
    // directory, as before; any other would be placed by a link the door
    // does not follow.
    if (!files_here) found.fault = fault.what();
    return found;
  }
  if (SameDirectory({here.st_dev, here.st_ino}, {beside.st_dev, beside.st_ino})) return found;
  const bool files_beside = HoldsPollFiles(config_directory, base_name);
  if (files_here && files_beside) {
    found.fault = "poll " + base_name + " has files in " + CurrentDirectory() + " and in " +
                  ShownDirectory(config_directory) + ": keep one";
    return found;
  }
  if (files_here) {
    found.reason = PollDirectoryReason::kFilesHere;
    return found;
  }
  found.reason = PollDirectoryReason::kBesideConfig;
  found.path = config_directory;
  if (FindPath(LockFileName(base_name)).exists) {
    findings.Note("lock file " + LockFileName(base_name) + " in " + CurrentDirectory() +
                  " is the only file of the poll there, which does not make it the poll's directory: the poll's "
                  "files are in " +
                  ShownDirectory(config_directory) + ", beside the config file");
  }
  return found;
}

std::string PlacePoll(const std::string& config_path, PollConfig& config, Findings& findings) {
  // A base name that is no file name is the base-name check's fault.
  if (!IsValidBaseName(config.BaseName)) return {};
  const PollDirectory directory = FindPollDirectory(config_path, config.BaseName, findings);
  config.Directory = directory.path;
  return directory.fault;
}

std::string PollDirectoryLine(const PollDirectory& directory) {
  const std::string where = "the poll's files are in " + ShownDirectory(directory.path);
  switch (directory.reason) {
    case PollDirectoryReason::kConfigHere:
      return where + ", the current directory, beside the config file";
    case PollDirectoryReason::kFilesHere:
      return where + ", the current directory, which holds them (the config file is elsewhere)";
    case PollDirectoryReason::kBesideConfig:
      break;
  }
  return where + ", beside the config file (the current directory " + CurrentDirectory() + " holds none of them)";
}

}  // namespace pollwick
