// The reasons behind IsValidFile's answer, for the files whose absence the
// sysop must hear about: the configuration file and the drop file.
#include "door/startup/drop_file_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "door/text/is_valid_file.h"
#include "platform/files/files.h"

namespace pollwick {

std::string FileProblem(const std::string& name) {
  if (!IsAcceptedFileName(name)) return "not a usable file name";
  const std::string path = ResolvePath(name);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return "no such file";
  if (error) return "cannot be read: " + error.message();
  if (status.type() == std::filesystem::file_type::directory) return "is a directory";
  if (!RegularFileSize(path)) return "is not a regular file";
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::string("cannot be read: ") + std::strerror(errno);
  std::fclose(file);
  if (RegularFileSize(path).value_or(0) == 0) return "is empty";
  return {};
}

std::string DropFileProblem(const std::string& name) {
  if (name.empty()) return "configuration line 1 names no drop file";
  return FileProblem(name);
}

}  // namespace pollwick
