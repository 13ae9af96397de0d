// Prepared screens (ANSI or plain text files) shown to the caller, optionally
// after clearing the screen and with a pause every 22 lines.
#pragma once

#include <cstddef>
#include <string>

namespace pollwick {

struct Door;

inline constexpr int kPageLength = 22;
inline constexpr long kLargestTextFile = 60000;
// A text file goes to the caller in writes of whole lines, each sent once it
// holds this many bytes (or the listing pauses, or the file ends).
inline constexpr std::size_t kTextWriteBytes = 8192;

// How a screen file starts: on the screen as it is, or on a cleared one.
enum class ScreenStart { kAsIs, kCleared };
// Whether the listing waits for the caller after every kPageLength lines.
enum class Paging { kNonStop, kPausePerPage };

enum class TextFileShown {
  kShown,
  kMissing,   // missing, empty (and removed) or not readable: the screen is left as it was
  kTooLarge,  // above kLargestTextFile: cleared when asked, nothing shown
};

TextFileShown ShowTextFile(Door& door, ScreenStart start, Paging paging, const std::string& file_name);
// The key that ended the pause: Enter (see IsEnterKey), "s" or "S".
std::string PauseForMore(Door& door);

}  // namespace pollwick
