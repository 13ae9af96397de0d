// One poll for the one caller on line: the configuration, the voter check,
// the ballot, the vote, the reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pollwick {

struct Door;

struct BoothPrompts {
  std::string PressKeyPrompt;
};

// What the sysop switched on in the command tail and the environment.
struct PollOptions {
  bool ShowResults = false;  // /S: the caller sees the results before the closing
  std::string WebDirectory;  // POLLWICK_WEB: where the web page and JSON go; "" for none
};

// Screen column of the ballot list for entries of width `longest`, never left
// of column 1.
std::int16_t MenuColumn(std::size_t longest);

// Ends the run through ExitDoor on every path.
[[noreturn]] void RunPoll(Door& door, const BoothPrompts& prompts, const PollOptions& options = {});

}  // namespace pollwick
