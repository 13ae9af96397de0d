// The lines a door run leaves on the sysop's channel, as the process tests
// expect them on its standard error.
#pragma once

#include <filesystem>
#include <string>

namespace pollwick::test_support {

inline std::string SysopLine(const std::string& text) { return "pollwick: " + text + "\n"; }

// The note of a run that is about to start the poll's files in dir.
inline std::string NewPollLine(const std::filesystem::path& dir) {
  return SysopLine("starting a new poll in " + dir.string());
}

// The note of a run that found no ballot screen; screen is the file looked for last.
inline std::string NoScreenLine(const std::filesystem::path& dir, const std::string& screen) {
  return SysopLine("no ballot screen " + screen + " in " + dir.string());
}

}  // namespace pollwick::test_support
