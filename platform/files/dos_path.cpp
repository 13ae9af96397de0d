// The case-blind resolver every open goes through: "\" read as "/", and a
// name found without regard to letter case when no file has it exactly.
#include "platform/files/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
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
  // Where a name's file lies (see PlaceOf), and what file a path is, if any.
  std::unordered_map<std::string, std::pair<std::string, std::string>> places;
  std::unordered_map<std::string, std::optional<std::pair<dev_t, ino_t>>> files;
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
  remembered.places.clear();
  remembered.files.clear();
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

// The directory a path's file lies in, links resolved as the door's writes
// follow them (also one that leads to a name not taken yet), and its last name.
std::pair<std::string, std::string> LookUpPlace(const std::string& dos_name) {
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

// The same, remembered as FindPath's answers are: a booth compares each of
// its report paths with every poll's files.
std::pair<std::string, std::string> PlaceOf(const std::string& dos_name) {
  FoundPaths& remembered = Remembered();
  if (!remembered.remembering) return LookUpPlace(dos_name);
  if (const auto known = remembered.places.find(dos_name); known != remembered.places.end()) return known->second;
  return remembered.places.emplace(dos_name, LookUpPlace(dos_name)).first->second;
}

// The file at path (following links), if there is one.
std::optional<std::pair<dev_t, ino_t>> FileAt(const std::string& path) {
  FoundPaths& remembered = Remembered();
  if (remembered.remembering) {
    if (const auto known = remembered.files.find(path); known != remembered.files.end()) return known->second;
  }
  struct stat info {};
  std::optional<std::pair<dev_t, ino_t>> file;
  if (::stat(path.c_str(), &info) == 0) file = std::pair{info.st_dev, info.st_ino};
  if (remembered.remembering) remembered.files.emplace(path, file);
  return file;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool NameOneFile(const std::string& a, const std::string& b) {
  const auto first = FileAt(ResolvePath(a));
  const auto second = FileAt(ResolvePath(b));
  if (first && second) return *first == *second;
  const auto [directory_a, name_a] = PlaceOf(a);
  const auto [directory_b, name_b] = PlaceOf(b);
  return directory_a == directory_b && SameLetters(name_a, name_b);
}

}  // namespace pollwick
