// The case-blind resolver every open goes through: "\" read as "/", and a
// name found without regard to letter case when no file has it exactly.
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/files/case_blind_lookup.h"

namespace pollwick {

std::string ResolvePath(const std::string& dos_name) { return FindPath(dos_name).path; }

namespace {

struct FoundPaths {
  bool remembering = false;
  std::uint64_t generation = 0;  // counts the forgettings
  std::unordered_map<std::string, FoundPath> found;
};

FoundPaths& Remembered() {
  static FoundPaths paths;
  return paths;
}

FoundPath LookUp(const std::string& dos_name);

}  // namespace

void RememberFoundPaths() {
  Remembered().remembering = true;
  RememberTrustedWalks();
  TrustListingLooks();
}

void ForgetFoundPaths() {
  FoundPaths& remembered = Remembered();
  ++remembered.generation;
  remembered.found.clear();
  ForgetTrustedWalks();
  ForgetListingLooks();
}

std::optional<std::uint64_t> FoundPathsGeneration() {
  const FoundPaths& remembered = Remembered();
  if (!remembered.remembering) return std::nullopt;
  return remembered.generation;
}

FoundPath FindPath(const std::string& dos_name) {
  FoundPaths& remembered = Remembered();
  if (!remembered.remembering) return LookUp(dos_name);
  if (const auto known = remembered.found.find(dos_name); known != remembered.found.end()) return known->second;
  FoundPath found = LookUp(dos_name);
  remembered.found.emplace(dos_name, found);
  return found;
}

namespace {

FoundPath LookUp(const std::string& dos_name) {
  std::string given = dos_name;
  std::replace(given.begin(), given.end(), '\\', '/');
  if (given.empty()) return {given, false};
  // A name of the door's own directory is read off its listing when one is
  // at hand; else looked at.
  const bool here = given.find('/') == std::string::npos && given != "." && given != "..";
  // The door's own directory is listed once in a burst: its names come in
  // dozens (each poll's files, screens and reports).
  if (here && Remembered().remembering) ListOnce(".");
  if (const std::optional<bool> listed = here ? ListedExactly(".", given) : std::nullopt) {
    if (*listed) return {given, true};
    if (auto match = FindIgnoringCase(".", given)) return {*match, true};
    return {given, false};
  }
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

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

FilePlace PlaceOf(const std::string& dos_name) {
  const std::string path = ResolvePath(dos_name);
  FilePlace place;
  try {
    const TrustedTarget target("file", path);
    if (target.Error() == 0) {
      place.name = target.Name();
      place.exists = target.Exists();
      place.device = target.Device();
      place.inode = target.Inode();
      struct stat directory {};
      if (target.StatDirectoryOnce(directory) != 0) {
        place.directory = target.DirectoryPath();
        return place;
      }
      place.directory_device = directory.st_dev;
      place.directory_inode = directory.st_ino;
      return place;
    }
  } catch (const FileSafetyFault&) {
    // A link the door would refuse to write through, or no regular file
    // there: judged by what the kernel finds.
  }
  const std::size_t slash = path.rfind('/');
  place.name = slash == std::string::npos ? path : path.substr(slash + 1);
  place.directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    place.exists = true;
    place.device = info.st_dev;
    place.inode = info.st_ino;
  }
  if (::stat(place.directory.c_str(), &info) == 0) {
    place.directory_device = info.st_dev;
    place.directory_inode = info.st_ino;
    place.directory.clear();
  }
  return place;
}

bool NameOneFile(const FilePlace& a, const FilePlace& b) {
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  const bool same_directory = a.directory.empty() && b.directory.empty()
                                  ? a.directory_device == b.directory_device && a.directory_inode == b.directory_inode
                                  : a.directory == b.directory;
  return same_directory && SameLetters(a.name, b.name);
}

}  // namespace pollwick
