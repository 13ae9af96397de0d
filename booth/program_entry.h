// The program's entry: the kit's settings, the start-up, the booth's prompts,
// then the poll.
#pragma once

#include <string_view>

#include "booth/config/door_settings.h"

namespace pollwick {

struct Door;

// Builds the prompts that carry colour, once AnsiEnabled is known.
void BuildPrompts(Door& door, struct BoothPrompts& prompts);
// Never returns normally: every path ends with DoorExit.
[[noreturn]] void RunPollwick(Door& door, std::string_view command_tail);

}  // namespace pollwick
