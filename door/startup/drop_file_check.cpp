// The reasons behind IsValidFile's answer, for a drop file only: an unusable
// drop file is what sends the door into local mode.
#include "door/startup/drop_file_check.h"

#include "door/text/is_valid_file.h"
#include "platform/files/files.h"

namespace pollwick {

std::string DropFileProblem(const std::string& name) {
  if (name.empty()) return "configuration line 1 names no drop file";
  if (!IsAcceptedFileName(name)) return "not a usable file name";
  const std::string path = ResolvePath(name);
  if (!RegularFileSize(path)) return "no such file";
  const auto size = ReadableRegularFileSize(path);
  if (!size) return "cannot be read";
  if (*size == 0) return "is empty";
  return {};
}

}  // namespace pollwick
