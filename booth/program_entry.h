// The program's entry: the kit's settings, the start-up, the booth's prompts,
// then the poll.
#pragma once

#include <string_view>

namespace pollwick {

struct Door;

// Both from the build's one version number.
inline constexpr const char* kPollwickVersion = POLLWICK_VERSION;
inline constexpr const char* kProgramTitle = "Pollwick v" POLLWICK_VERSION;

void FillDoorSettings(Door& door);
void FillDoorSettings(struct DoorSettings& settings);
// Builds the prompts that carry colour, once AnsiEnabled is known.
void BuildPrompts(Door& door, struct BoothPrompts& prompts);
// Never returns normally: every path ends with DoorExit.
[[noreturn]] void RunPollwick(Door& door, std::string_view command_tail);

}  // namespace pollwick
