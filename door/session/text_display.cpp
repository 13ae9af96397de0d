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

std::vector<std::string> TakeScreenText(std::vector<std::string>& lines, const std::string& file_name) {
  const std::string named = "screen file " + file_name + ": ";
  const TextFileForm form = TakeTextFileForm(lines);
  std::vector<std::string> notes;
  if (form.byte_order_mark) notes.push_back(named + "starts with a UTF-8 byte-order mark; the mark is dropped");
  if (form.form == TextForm::kUtf8) {
    for (std::string& line : lines) line = Utf8ToCp437(line);
    notes.push_back(named + "read as UTF-8 and shown in code page 437");
  }
  if (form.utf8_line_in_cp437 != 0) notes.push_back(named + Cp437WithUtf8Note(form.utf8_line_in_cp437));
  return notes;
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
  auto lines = ReadTextLines(found.path, "screen");
  if (!lines) return TextFileShown::kMissing;  // not readable: as good as missing
  if (text == ScreenText::kCp437OrUtf8) {
    for (const std::string& note : TakeScreenText(*lines, file_name)) door.platform.NoteForSysop(note);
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
