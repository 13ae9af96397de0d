// The sysop's status line on rows 24 and 25.
#include "door/session/status_line.h"

#include <string>
#include <string_view>

#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/output.h"
#include "door/text/text_fit.h"

namespace pollwick {

namespace {

constexpr int kStatusTopRow = 24;
constexpr int kStatusBottomRow = 25;
constexpr int kLastTextRow = 23;

void FillStatusCache(Door& door) {
  StatusCache& cache = door.status;
  cache.name = PadRight(door.caller.UserName, 27);
  cache.title = PadRight(door.settings.ProgramTitle, 33);
  cache.time_in = door.platform.SystemClock().TimeOfDay().substr(0, 5);
  cache.location = PadRight(door.caller.Location, 27);
  cache.connection = PadRight(door.caller.ConnectText, 13);
}

}  // namespace

void DrawStatusLine(Door& door) {
  Console& console = door.console();
  console.SetCursor(Cursor::kHidden);
  const SavedColor color = CurrentColor(console);
  const Console::CursorPlace cursor = console.SaveCursorPlace();

  console.SetWindow(1, 1, Console::kRows, Console::kColumns);
  if (door.status.name.empty()) FillStatusCache(door);
  const StatusCache& cache = door.status;
  const std::string minutes = PadRight(SignedNumberText(door.caller.MinutesLeft), 6);
  const ColorPair& colors = door.settings.StatusLineColors;
  console.SetColors(colors.foreground, colors.background);
  // Glyphs only: the fields come from the drop file, and a control byte in a
  // name must not clear the sysop's screen or move the line.
  console.Locate(kStatusTopRow, 1);
  console.WriteGlyphs(" " + cache.name + "  " + cache.title + "  Time In: " + cache.time_in + " ");
  console.Locate(kStatusBottomRow, 1);
  console.WriteGlyphs(" " + cache.location + "  " + cache.connection + " F5 to kick      Minutes Left:" + minutes +
                      " ");
  console.SetWindow(1, 1, kLastTextRow, Console::kColumns);

  if (door.caller.AnsiEnabled) {
    LocalWrite(door.local, LineEnd::kNone, AnsiSavedColor(door.caller.AnsiEnabled, color));
  } else {
    const ColorPair& normal = door.settings.ConsoleColors;
    console.SetColors(normal.foreground, normal.background);
  }
  console.RestoreCursorPlace(cursor);
  console.SetCursor(Cursor::kShown);
}

void ClearScreen(Door& door) {
  // Terminals of the ANSI-BBS kind clear on the form feed and ignore the rest;
  // every other ANSI terminal takes the form feed for a line feed and clears
  // on the rest. The console model clears on the form feed alone.
  constexpr std::string_view kAnsiClear = "\x1b[2J\x1b[H";
  PrintTextWithCallerBytes(door, "\x0c", door.caller.AnsiEnabled ? kAnsiClear : std::string_view());
  DrawStatusLine(door);
}

}  // namespace pollwick
