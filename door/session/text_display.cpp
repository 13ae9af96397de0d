// Paged display of text files.
#include "door/session/text_display.h"

#include <optional>

#include <string>
#include <vector>

#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/key_input.h"
#include "door/session/output.h"
#include "door/session/status_line.h"
#include "door/text/is_valid_file.h"
#include "door/text/line_end.h"
#include "door/text/utf8_text.h"
#include "platform/files/files.h"
#include "platform/files/text_file.h"

namespace pollwick {

std::string PauseForMore(Door& door) {
  const Console& console = door.console();
  const SavedColor color = CurrentColor(console);
  const bool ansi = door.caller.AnsiEnabled;
  PrintText(door, LineEnd::kNone, ansi ? door.settings.MorePrompt : StripAnsi(door.settings.MorePrompt));
  if (!door.settings.KeepTypeAhead) FlushInput(door);

  std::string key;
  for (;;) {
    key = WaitForKeys(door);
    if (IsEnterKey(key) || key == "s" || key == "S") break;
  }
  PrintText(door, LineEnd::kNone, "\r" + std::string(79, ' ') + "\r");
  PrintText(door, LineEnd::kNone, AnsiSavedColor(ansi, color));
  return key;
}

bool ScreenLinesReadAsUtf8(std::vector<std::string>& lines) {
  std::string whole;
  for (const std::string& line : lines) whole += line + "\n";
  if (TextFormOf(whole) != TextForm::kUtf8) return false;
  for (std::string& line : lines) line = Utf8ToCp437(line);
  return true;
}

std::string ScreenReadAsUtf8Note(const std::string& file_name) {
  return "screen file " + file_name + ": read as UTF-8 and shown in code page 437";
}

TextFileLookup LookUpTextFile(const std::string& file_name, CheckMode mode) {
  // IsValidFile's tests, with the one look at the file the size needs anyway.
  if (!IsAcceptedFileName(file_name)) return {TextFileFound::kMissing, file_name};
  const FoundPath found = FindPath(file_name);
  const auto size = found.exists ? RegularFileSize(found.path) : std::nullopt;
  if (!size) return {TextFileFound::kMissing, found.path};
  if (*size == 0) {
    if (mode == CheckMode::kRun) DeleteFile("the empty file", found.path);
    return {TextFileFound::kEmpty, found.path};
  }
  if (*size > kLargestTextFile) return {TextFileFound::kTooLarge, found.path};
  return {TextFileFound::kThere, found.path};
}

TextFileShown ShowTextFile(Door& door, ScreenStart start, Paging paging, const std::string& file_name,
                           ScreenText text) {
  // The one open the reading needs follows the look.
  const TextFileLookup found = LookUpTextFile(file_name, CheckMode::kRun);
  if (found.found == TextFileFound::kMissing || found.found == TextFileFound::kEmpty) return TextFileShown::kMissing;
  if (found.found == TextFileFound::kTooLarge) {
    if (start == ScreenStart::kCleared) ClearScreen(door);
    return TextFileShown::kTooLarge;
  }
  auto lines = ReadTextLines(found.path);
  if (!lines) return TextFileShown::kMissing;  // not readable: as good as missing
  if (text == ScreenText::kCp437OrUtf8 && ScreenLinesReadAsUtf8(*lines)) {
    door.platform.NoteForSysop(ScreenReadAsUtf8Note(file_name));
  }
  if (start == ScreenStart::kCleared) ClearScreen(door);
  // Each line goes out with its CR LF as always; whole lines are gathered into
  // writes of several KB, each with its own signal and carrier test, and a
  // write ends where the listing pauses.
  // The writes between two pauses are one run on the line: a shared line's
  // blocking mode is switched once for them, and is back for each pause.
  std::string batch;
  batch.reserve(kTextWriteBytes + 256);
  std::optional<CallerLine::WriteRun> run(std::in_place, door.line);
  for (std::size_t i = 1; i <= lines->size(); ++i) {
    batch += (*lines)[i - 1];
    batch += CrLf;
    const bool pause_now = paging == Paging::kPausePerPage && i % kPageLength == 0;
    if (batch.size() >= kTextWriteBytes || pause_now || i == lines->size()) {
      PrintText(door, LineEnd::kNone, batch);
      batch.clear();
    }
    if (!pause_now) continue;
    run.reset();
    if (!IsEnterKey(PauseForMore(door))) break;
    run.emplace(door.line);
  }
  return TextFileShown::kShown;
}

}  // namespace pollwick
