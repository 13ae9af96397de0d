// Paged display of text files.
#include "door/session/text_display.h"

#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/key_input.h"
#include "door/session/output.h"
#include "door/session/status_line.h"
#include "door/text/is_valid_file.h"
#include "door/text/line_end.h"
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

void ShowTextFile(Door& door, ScreenStart start, Paging paging, const std::string& file_name) {
  if (!IsValidFile(file_name)) return;
  if (start == ScreenStart::kCleared) ClearScreen(door);
  const auto size = RegularFileSize(ResolvePath(file_name));
  if (!size || *size > kLargestTextFile) return;
  const auto lines = ReadTextLines(file_name);
  if (!lines) return;
  // Each line goes out with its CR LF as always; whole lines are gathered into
  // writes of several KB, each with its own signal and carrier test, and a
  // write ends where the listing pauses.
  std::string batch;
  batch.reserve(kTextWriteBytes + 256);
  for (std::size_t i = 1; i <= lines->size(); ++i) {
    batch += (*lines)[i - 1];
    batch += CrLf;
    const bool pause_now = paging == Paging::kPausePerPage && i % kPageLength == 0;
    if (batch.size() >= kTextWriteBytes || pause_now || i == lines->size()) {
      PrintText(door, LineEnd::kNone, batch);
      batch.clear();
    }
    if (pause_now && !IsEnterKey(PauseForMore(door))) break;
  }
}

}  // namespace pollwick
