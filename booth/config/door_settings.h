// The kit's settings this door runs with, and its version.
#pragma once

namespace pollwick {

struct Door;
struct DoorSettings;

// Both from the build's one version number.
inline constexpr const char* kPollwickVersion = POLLWICK_VERSION;
inline constexpr const char* kProgramTitle = "Pollwick v" POLLWICK_VERSION;

void FillDoorSettings(Door& door);
void FillDoorSettings(DoorSettings& settings);

}  // namespace pollwick
