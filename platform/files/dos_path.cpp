// The case-blind resolver every open goes through: "\" read as "/", and a
// name found without regard to letter case when no file has it exactly.
#include "platform/files/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/files/case_blind_lookup.h"

namespace pollwick {

std::string ResolvePath(const std::string& dos_name) { return FindPath(dos_name).path; }

FoundPath FindPath(const std::string& dos_name) {
  std::string given = dos_name;
  std::replace(given.begin(), given.end(), '\\', '/');
  if (given.empty()) return {given, false};
  if (PathExists(given)) return {given, true};

  // Component by component: exact name first, else a case-blind match. Once a
  // component exists in no case, the rest is taken as given (a file to create
  // inside a directory that was found still lands in that directory).
  std::string resolved;
  std::size_t start = 0;
  if (given.front() == '/') {
    resolved = "/";
    start = 1;
  }
  bool searching = true;
  while (start <= given.size()) {
    std::size_t end = given.find('/', start);
    if (end == std::string::npos) end = given.size();
    std::string component = given.substr(start, end - start);
    if (searching && !component.empty() && component != "." && component != "..") {
      const std::string exact = resolved + component;
      // The whole name as given is known to be missing already.
      if (exact == given || !PathExists(exact)) {
        const std::string directory = resolved.empty() ? "." : resolved;
        if (auto match = FindIgnoringCase(directory, component)) {
          component = *match;
        } else {
          searching = false;
        }
      }
    }
    resolved += component;
    if (end == given.size()) break;
    resolved += '/';
    start = end + 1;
  }
  return {resolved, searching};
}

namespace {

// The directory a path's file lies in, links resolved as the door's writes
// follow them (also one that leads to a name not taken yet), and its last name.
std::pair<std::string, std::string> PlaceOf(const std::string& dos_name) {
  std::filesystem::path path = ResolvePath(dos_name);
  try {
    const TrustedTarget target("file", path.string());
    if (target.Error() == 0) path = std::filesystem::path(target.DirectoryPath()) / target.Name();
  } catch (const FileSafetyFault&) {
    // A link the door would refuse to write through: judged by its name.
  }
  std::error_code error;
  std::filesystem::path directory = std::filesystem::weakly_canonical(
      std::filesystem::absolute(path.parent_path().empty() ? "." : path.parent_path(), error), error);
  if (error) directory = path.parent_path().lexically_normal();
  return {directory.string(), path.filename().string()};
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool NameOneFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  const std::string path_a = ResolvePath(a);
  const std::string path_b = ResolvePath(b);
  if (::stat(path_a.c_str(), &first) == 0 && ::stat(path_b.c_str(), &second) == 0) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  const auto [directory_a, name_a] = PlaceOf(a);
  const auto [directory_b, name_b] = PlaceOf(b);
  return directory_a == directory_b && SameLetters(name_a, name_b);
}

}  // namespace pollwick
