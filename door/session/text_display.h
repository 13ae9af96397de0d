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
// How a screen file's text is read: as code page 437 (ANSI art), or as UTF-8
// when the file is valid UTF-8 beyond ASCII (a plain screen saved by a Linux
// editor), turned into code page 437 and noted for the sysop.
enum class ScreenText { kCp437, kCp437OrUtf8 };

TextFileShown ShowTextFile(Door& door, ScreenStart start, Paging paging, const std::string& file_name,
                           ScreenText text = ScreenText::kCp437);
// The key that ended the pause: Enter (see IsEnterKey), "s" or "S".
std::string PauseForMore(Door& door);

}  // namespace pollwick
