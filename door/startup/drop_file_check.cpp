// The reasons behind IsValidFile's answer, for the files whose absence the
// sysop must hear about: the configuration file and the drop file.
#include "door/startup/drop_file_check.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "door/text/is_valid_file.h"
#include "platform/files/files.h"

namespace pollwick {

std::string FileProblem(const std::string& name, const std::string& what) {
  if (!IsAcceptedFileName(name)) return "not a usable file name";
  const FoundPath found = FindPath(name);
  if (!found.exists) return kNoSuchFileProblem;
  // A link or an owner the trust rule refuses is the sysop's fault to mend,
  // never a file that is simply not there.
  CheckReadIsTrusted(what, found.path);
  const auto size = RegularFileSize(found.path);
  if (!size) {
    // Only a file that cannot be used is looked at again, for the reason.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(found.path, error);
    if (status.type() == std::filesystem::file_type::not_found) return kNoSuchFileProblem;
    if (error) return "cannot be read: " + error.message();
    if (status.type() == std::filesystem::file_type::directory) return "is a directory";
    return "is not a regular file";
  }
  if (const int refused = ReadAccessError(found.path); refused != 0) {
    return std::string("cannot be read: ") + std::strerror(refused);
  }
  if (*size == 0) return kEmptyFileProblem;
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
