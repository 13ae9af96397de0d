// The ballot screens played through the door's own interpreter, as the
// check measures them.
#include "booth/tools/check_screens.h"

#include <algorithm>

#include "booth/config/config_checks.h"
#include "door/ansi/local_ansi.h"
#include "door/session/text_display.h"
#include "door/startup/startup_checks.h"
#include "platform/files/text_file.h"
#include "platform/screen/console.h"

namespace pollwick {

namespace {

constexpr int kListTopRow = 8;

// The rows a screen fills on the 80x25 console, played through the door's
// own interpreter as ShowTextFile sends it: the last row the cursor reached,
// less one when the screen ended with a line end at the start of a row.
int ScreenRows(const std::string& path, const std::string& name, Findings& report) {
  auto lines = ReadTextLines(path, "screen");
  if (!lines) return -1;
  // A plain screen may be saved as UTF-8; ANSI art is code page 437.
  if (name.ends_with(".asc")) {
    for (const std::string& note : TakeScreenText(*lines, name)) report.Note(note);
  }
  Console console;
  LocalAnsi local(console);
  int last_row = 1;
  for (const std::string& line : *lines) {
    LocalWrite(local, LineEnd::kCrLf, line);
    last_row = std::max(last_row, console.CursorRow());
  }
  return console.CursorColumn() == 1 ? last_row - 1 : last_row;
}

// Which screen each kind of caller gets, as ShowBallotScreen chooses: the
// ANSI one, else the plain one, which is also every other caller's.
void CheckScreen(const std::string& who, const std::string& name, Findings& report) {
  const TextFileLookup found = LookUpTextFile(name, CheckMode::kReadOnly);
  if (found.found == TextFileFound::kEmpty) NoteEmptyFile("ballot screen", found.path, report);
  if (found.found == TextFileFound::kTooLarge) {
    report.Note(who + " get " + found.path + ": above " + std::to_string(kLargestTextFile) +
                " bytes, so the door shows a cleared screen instead");
    return;
  }
  const int rows = ScreenRows(found.path, name, report);
  if (rows < 0) {
    report.Note(who + " get " + found.path + ": cannot be read, so the door shows no screen");
    return;
  }
  const std::string says = who + " get " + found.path + ", " + std::to_string(rows) + " rows";
  if (rows >= kListTopRow) {
    report.Note(says + ": the list of choices from row 8 overlaps it");
  } else {
    report.Ok(says + ", above the list from row 8");
  }
}

}  // namespace

void CheckBallotScreens(const PollConfig& poll, Findings& report) {
  report.Section("ballot screens");
  const std::string ansi_screen = poll.FilesBase() + ".ans";
  const std::string plain_screen = poll.FilesBase() + ".asc";
  const bool ansi_there = LookUpTextFile(ansi_screen, CheckMode::kReadOnly).found == TextFileFound::kThere;
  const bool plain_there = LookUpTextFile(plain_screen, CheckMode::kReadOnly).found == TextFileFound::kThere;
  if (ansi_there) CheckScreen("callers with ANSI", ansi_screen, report);
  if (plain_there) CheckScreen(ansi_there ? "callers without ANSI" : "all callers", plain_screen, report);
  if (!plain_there) {
    for (const std::string& name : {ansi_screen, plain_screen}) {
      const TextFileLookup found = LookUpTextFile(name, CheckMode::kReadOnly);
      if (found.found == TextFileFound::kEmpty) NoteEmptyFile("ballot screen", found.path, report);
    }
    report.Note(NoBallotScreenNote(poll) + (ansi_there ? " (for callers without ANSI)" : ""));
  }
}

}  // namespace pollwick
