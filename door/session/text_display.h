// Prepared screens (ANSI or plain text files) shown to the caller, optionally
// after clearing the screen and with a pause every 22 lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/findings.h"

namespace pollwick {

struct Door;

inline constexpr int kPageLength = 22;
inline constexpr long kLargestTextFile = 60000;
// A text file goes to the caller in writes of whole lines, each sent once it
// holds this many bytes (or the listing pauses, or the file ends): a screen
// of the largest size goes out in two.
inline constexpr std::size_t kTextWriteBytes = 32768;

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

enum class TextFileFound { kThere, kMissing, kEmpty, kTooLarge };
struct TextFileLookup {
  TextFileFound found;
  std::string path;  // the file found (letter case as on disk), or the name looked for
};
// What ShowTextFile finds before it reads: a refused name, no regular file,
// an empty one (deleted on the way in kRun mode; shown as missing), or one
// above kLargestTextFile. A file there may still prove unreadable.
TextFileLookup LookUpTextFile(const std::string& file_name, CheckMode mode);
// A plain screen's lines as the door shows them (ScreenText::kCp437OrUtf8):
// a UTF-8 byte-order mark at the start dropped, and the lines turned into
// code page 437 when, taken whole, they are UTF-8 beyond ASCII. The sysop's
// notes: the mark dropped, the screen read as UTF-8, or read as code page
// 437 though a line also reads as UTF-8 (the first such line named).
std::vector<std::string> TakeScreenText(std::vector<std::string>& lines, const std::string& file_name);

TextFileShown ShowTextFile(Door& door, ScreenStart start, Paging paging, const std::string& file_name,
                           ScreenText text = ScreenText::kCp437);
// The key that ended the pause: Enter (see IsEnterKey), "s" or "S".
std::string PauseForMore(Door& door);

}  // namespace pollwick
