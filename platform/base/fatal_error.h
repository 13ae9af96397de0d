// A fatal error ends the run with one line on standard error and its own exit
// code, after the terminal is restored and the channel closed with DTR on.
#pragma once

#include <stdexcept>
#include <string>

namespace pollwick {

// None of the door's own exit codes 0-4.
inline constexpr int kFailureExitCode = 10;

class DoorFailure : public std::runtime_error {
 public:
  explicit DoorFailure(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace pollwick
