// The words of a failed file operation, as every DoorFailure of the disk
// gives them: what was tried, the path, and the system's reason.
#pragma once

#include <cstring>
#include <string>

namespace pollwick {

inline std::string FileFailureText(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

}  // namespace pollwick
