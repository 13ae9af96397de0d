// What FindPath found, remembered for a burst of work, and when it is
// forgotten. The door's file changes forget it (file_change_hook), so this
// stands apart from files.h.
#pragma once

#include <cstdint>
#include <optional>

namespace pollwick {

// Once a run asks for it, what FindPath finds is remembered, so the checks of
// a start-up look at each name once, until ForgetFoundPaths: every change the
// door makes to a file, every wait for the caller and taking or letting go a
// poll's lock forget it (under the lock the poll's names are looked at again,
// as another node may have made, renamed or removed its files meanwhile).
void RememberFoundPaths();
void ForgetFoundPaths();
// While remembering, the number of forgettings so far (what is kept beside
// the names is kept for one such number); nothing when not remembering.
std::optional<std::uint64_t> FoundPathsGeneration();

}  // namespace pollwick
