// The case-blind resolver every open goes through: "\" read as "/", and a
// name found without regard to letter case when no file has it exactly.
#include "platform/files/files.h"

#include <algorithm>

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

}  // namespace pollwick
