// IsValidFile: the name's characters first (no disk access for a refused
// name), then a readable regular file of some length. An empty file counts as
// missing and is removed, as a BBS that left a stub behind expects.
#include "door/text/is_valid_file.h"

#include <algorithm>
#include <string_view>

#include "platform/files/files.h"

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

bool IsAcceptedFileName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), IsFileNameChar) && !EndsLikeADirectoryOrDrive(name);
}

bool IsValidFile(const std::string& name) {
  if (!IsAcceptedFileName(name)) return false;

  const std::string path = ResolvePath(name);
  // A file the door may not read is as good as missing.
  const auto size = ReadableRegularFileSize(path);
  if (!size) return false;
  if (*size > 0) return true;
  DeleteFile("the empty file", path);
  return false;
}

}  // namespace pollwick
