// IsValidFile: the name's characters first (no disk access for a refused
// name), then a readable regular file of some length. An empty file counts as
// missing and is removed, as a BBS that left a stub behind expects.
#include "door/startup/is_valid_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/fatal_error.h"
#include "platform/files.h"

namespace pollwick {

namespace {

// Letters, digits, the DOS punctuation a name may hold, and "/" for Linux paths.
bool IsFileNameChar(char ch) {
  static constexpr std::string_view kPunctuation = "(){}@#$%^&!-_'`~.:\\/";
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         kPunctuation.find(ch) != std::string_view::npos;
}

bool EndsLikeADirectoryOrDrive(const std::string& name) {
  if (name.empty()) return false;
  const char last = name.back();
  return last == '\\' || last == '/' || last == ':';
}

}  // namespace

bool IsValidFile(const std::string& name) {
  if (!std::all_of(name.begin(), name.end(), IsFileNameChar)) return false;
  if (EndsLikeADirectoryOrDrive(name)) return false;
  if (name.empty()) return false;

  const std::string path = ResolvePath(name);
  // Only a regular file is opened: opening a device could disturb it.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // not ours to read: as good as missing
  const bool readable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  if (!readable) return false;
  if (info.st_size > 0) return true;

  if (::unlink(path.c_str()) != 0) {
    throw DoorFailure("cannot delete the empty file " + path + ": " + std::strerror(errno));
  }
  return false;
}

}  // namespace pollwick
