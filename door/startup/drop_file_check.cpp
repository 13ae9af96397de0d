// The reasons behind IsValidFile's answer, for the files whose absence the
// sysop must hear about: the configuration file and the drop file.
#include "door/startup/drop_file_check.h"

#include <cerrno>
#include <cstring>

#include "door/text/is_valid_file.h"
#include "platform/files/files.h"

namespace pollwick {

std::string FileProblem(const std::string& name, const std::string& what) {
  if (!IsAcceptedFileName(name)) return "not a usable file name";
  const FoundPath found = FindPath(name);
  if (!found.exists) return kNoSuchFileProblem;
  // A link or an owner the trust rule refuses is the sysop's fault to mend,
  // never a file that is simply not there.
  const ReadLook look = LookBeforeReading(what, found.path);
  switch (look.error) {
    case 0:
      break;
    case ENOENT:
      return kNoSuchFileProblem;
    case EISDIR:
      return "is a directory";
    case EINVAL:
      return "is not a regular file";
    default:
      return std::string("cannot be read: ") + std::strerror(look.error);
  }
  if (look.size == 0) return kEmptyFileProblem;
  return {};
}

bool UsableFile(const std::string& name, const std::string& problem, CheckMode mode) {
  // An empty file counts as missing and goes, as IsValidFile has it.
  if (problem == kEmptyFileProblem && mode == CheckMode::kRun) DeleteFile("the empty file", ResolvePath(name));
  return problem.empty();
}

std::string DropFileProblem(const std::string& name) {
  if (name.empty()) return "configuration line 1 names no drop file";
  return FileProblem(name, "drop file");
}

}  // namespace pollwick
