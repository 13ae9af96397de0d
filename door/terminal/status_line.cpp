// The sysop's status line on rows 24 and 25, and the time accounting that
// keeps the caller within the granted minutes and the idle limit.
#include "door/terminal/status_line.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "door/ansi/ansi_builders.h"
#include "door/terminal/door.h"
#include "door/terminal/exit_door.h"
#include "door/terminal/key_input.h"
#include "door/terminal/output.h"

namespace pollwick {

namespace {

constexpr std::int32_t kSecondsPerDay = 86400;
constexpr int kStatusTopRow = 24;
constexpr int kStatusBottomRow = 25;
constexpr int kLastTextRow = 23;

// Seconds from `from` to `to`, across midnight when `to` is earlier.
std::int32_t SecondsSince(std::int32_t from, std::int32_t to) {
  if (to > from) return to - from;
  // The day length is added once, so 86390 to 10 gives 10 - 86390 + 86400 = 20 seconds. Equal
  // times give 0, so a gap of exactly one day counts as none.
  if (to < from) return to - from + kSecondsPerDay;
  return 0;
}

// DrawStatusLine calls this while the cached name is empty. Padding makes the name 27 characters
// even for a blank user name, so the cache counts as filled from then on and later changes to
// these fields do not reach the screen.
void FillStatusCache(Door& door) {
  StatusCache& cache = door.status;
  cache.name = PadRight(door.caller.UserName, 27);
  cache.title = PadRight(door.settings.ProgramTitle, 33);
  cache.time_in = door.platform.SystemClock().TimeOfDay().substr(0, 5);
  cache.location = PadRight(door.caller.Location, 27);
  cache.connection = PadRight(door.caller.ConnectText, 13);
}

}  // namespace

// The count is worked out afresh from SecondsLeft and the time since entry, so it does not matter
// how often this is called. With 659 seconds granted, 60 seconds gone leaves 599 / 60 = 9 minutes.
void CheckSessionTime(Door& door) {
  CallerInfo& caller = door.caller;
  const std::int32_t now = SecondsOfDay(door);
  const std::int32_t elapsed = SecondsSince(caller.EntryTime, now);
  const std::int32_t minutes = (caller.SecondsLeft - elapsed) / 60;
  if (caller.MinutesLeft > minutes) {
    // Held in 16 bits: a count that wrapped would hand the caller 32767 minutes.
    caller.MinutesLeft = static_cast<std::int16_t>(std::max<std::int32_t>(minutes, INT16_MIN));
    // Drawn before the expiry test below, since TimeExpired does not return and the sysop would
    // otherwise not see the final 0.
    DrawStatusLine(door);
  }
  if (caller.MinutesLeft <= 0) TimeExpired(door);
  const std::int16_t limit = door.settings.IdleTimeoutSeconds;
  // A limit of 0 turns the idle test off. The time limit has been tested already, so it wins when
  // both are due.
  if (limit != 0 && now != caller.LastActivity) {
    const std::int32_t idle = SecondsSince(caller.LastActivity, now);
    if (idle >= limit) IdleTimeout(door);
  }
}

void DrawStatusLine(Door& door) {
  Console& console = door.console();
  console.SetCursorVisible(false);
  // Colour and cursor must be read before the window, colours and position change below, or there
  // would be nothing right to go back to.
  const SavedColor color = CurrentColor(console);
  const Console::CursorPlace cursor = console.SaveCursorPlace();

  console.SetWindow(1, 1, Console::kRows, Console::kColumns);
  if (door.status.name.empty()) FillStatusCache(door);
  const StatusCache& cache = door.status;
  // Six characters hold the lowest 16-bit count, -32768, exactly, which keeps the bottom row at 80
  // columns.
  const std::string minutes = PadRight(SignedNumberText(door.caller.MinutesLeft), 6);
  const ColorPair& colors = door.settings.StatusLineColors;
  console.SetColors(colors.foreground, colors.background);
  console.Locate(kStatusTopRow, 1);
  console.Write(" " + cache.name + "  " + cache.title + "  Time In: " + cache.time_in + " ");
  console.Locate(kStatusBottomRow, 1);
  console.Write(" " + cache.location + "  " + cache.connection + " F5 to kick      Minutes Left:" +
                minutes + " ");
  // The text window ends at row 23 again, so scrolling text leaves the two status rows alone.
  console.SetWindow(1, 1, kLastTextRow, Console::kColumns);

  if (door.caller.AnsiEnabled) {
    // The saved colour goes back as an ANSI sequence through the local interpreter only; the
    // caller is sent nothing. Without ANSI the configured console colours are set instead of the
    // saved ones.
    LocalWrite(door.local, false, AnsiSavedColor(true, color));
  } else {
    const ColorPair& normal = door.settings.ConsoleColors;
    console.SetColors(normal.foreground, normal.background);
  }
  console.RestoreCursorPlace(cursor);
  console.SetCursorVisible(true);
}

void ClearScreen(Door& door) {
  // The form feed goes to caller and console alike, while the redraw after it touches the console
  // alone.
  PrintText(door, false, "\x0c");
  DrawStatusLine(door);
}

std::string SignedNumberText(int value) {
  return value >= 0 ? " " + std::to_string(value) : std::to_string(value);
}

std::string PadRight(std::string text, int width) {
  const std::size_t end = text.find_last_not_of(' ');
  // A text of blanks only has no last non-blank and is erased whole. Width counts bytes, and a
  // negative width is taken as 0.
  text.erase(end == std::string::npos ? 0 : end + 1);
  const std::size_t wanted = width > 0 ? static_cast<std::size_t>(width) : 0;
  text.resize(wanted, ' ');
  return text;
}

}  // namespace pollwick
