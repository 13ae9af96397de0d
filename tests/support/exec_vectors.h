// What a test hands execve: the environment it runs in, and argument lists as
// the null-terminated pointer arrays the call takes. Free of GoogleTest, so
// the benchmarks share it with the process tests.
#pragma once

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace pollwick::test_support {

// This process's environment without the POLLWICK_ variables, so the door
// started sees only those the test sets.
inline std::vector<std::string> EnvironmentWithoutPollwick() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "POLLWICK_", 9) != 0) environment.emplace_back(*entry);
  }
  return environment;
}

// Pointers into `strings`, then a null: valid while `strings` is unchanged.
inline std::vector<char*> NullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace pollwick::test_support
