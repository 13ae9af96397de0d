// Carries out one ANSI sequence on the console model. Every position is checked
// or clamped against the current text window, so a caller's screen can never
// put the local cursor into the status line rows.
#include "door/ansi/ansi_execute.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/base/leading_number.h"
#include "platform/screen/attribute.h"

namespace pollwick {
namespace {

bool InsideWindow(const Console& console, int row, int column) {
  return row >= 1 && row <= console.WindowRows() && column >= 1 && column <= console.WindowColumns();
}

void CursorPosition(Console& console, std::string_view parameters) {
  const int row = LeadingNumber(parameters);
  const auto semicolon = parameters.find(';');
  const int column = semicolon == std::string_view::npos ? row : LeadingNumber(parameters.substr(semicolon + 1));
  if (InsideWindow(console, row, column)) console.Locate(row, column);
}

// A, B, C, D: a missing or non-numeric count is one step (none at the window's
// edge), an explicit "0" is no move, anything else is clamped to the window.
void RelativeMove(Console& console, char command, std::string_view parameters) {
  if (parameters == "0") return;
  const bool vertical = command == 'A' || command == 'B';
  const int direction = (command == 'A' || command == 'D') ? -1 : 1;
  const int row = console.CursorRow();
  const int column = console.CursorColumn();
  const int here = vertical ? row : column;
  const int limit = vertical ? console.WindowRows() : console.WindowColumns();

  int target = here + direction * LeadingNumber(parameters);
  if (target == here) target += direction;  // the clamp undoes the step at the edge
  target = std::clamp(target, 1, limit);
  if (vertical) {
    console.Locate(target, column);
  } else {
    console.Locate(row, target);
  }
}

void EraseToEndOfLine(Console& console) {
  const int row = console.CursorRow();
  const int column = console.CursorColumn();
  // Placing the cursor first drops a pending scroll: erasing never scrolls.
  console.Locate(row, column);
  console.Write(std::string(static_cast<std::size_t>(console.WindowColumns() - column + 1), ' '));
  console.Locate(row, column);
}

void ApplyAttribute(Console& console, int value) {
  const std::uint8_t attribute = console.Attribute();
  const int foreground = AttributeForeground(attribute);
  const int background = AttributeBackground(attribute);
  const Blink blink = AttributeBlinks(attribute) ? Blink::kOn : Blink::kOff;
  const int bold = foreground >= 8 ? 8 : 0;
  if (value == 0) {
    console.SetColors(7, 0, Blink::kOff);
  } else if (value == 1) {
    if (bold == 0) console.SetColors(foreground + 8, background, Blink::kOff);
  } else if (value == 5) {
    console.SetColors(foreground, background, Blink::kOn);
  } else if (value >= 30 && value <= 37) {
    // Foreground and blink bit are set together; the bold half is kept.
    console.SetColors(PcColorOfAnsi(value - 30) + bold, background, Blink::kOff);
  } else if (value >= 40 && value <= 47) {
    console.SetColors(foreground, PcColorOfAnsi(value - 40), blink);
  }
}

// Parameters apply left to right, each seeing the attribute the ones before it
// left; empty parameters count as 0.
void SetAttributes(Console& console, std::string_view parameters) {
  // Parameters are a handful of bytes: a plain walk beats a search per field.
  std::size_t start = 0;
  while (true) {
    std::size_t end = start;
    while (end < parameters.size() && parameters[end] != ';') ++end;
    ApplyAttribute(console, LeadingNumber(parameters.substr(start, end - start)));
    if (end == parameters.size()) break;
    start = end + 1;
  }
}

}  // namespace

void AnsiExecute(Console& console, SavedCursor& saved, std::string_view body) {
  if (body.empty()) return;
  const char command = body.back();
  const std::string_view parameters = body.substr(0, body.size() - 1);
  switch (command) {
    case 'H':  // cursor position
    case 'f':
      CursorPosition(console, parameters);
      break;
    case 'A':  // cursor up
    case 'B':  // cursor down
    case 'C':  // cursor right
    case 'D':  // cursor left
      RelativeMove(console, command, parameters);
      break;
    case 's':  // save cursor
      saved.SavedRow = static_cast<std::int16_t>(console.CursorRow());
      saved.SavedColumn = static_cast<std::int16_t>(console.CursorColumn());
      break;
    case 'u':  // restore cursor
      if (InsideWindow(console, saved.SavedRow, saved.SavedColumn)) {
        console.Locate(saved.SavedRow, saved.SavedColumn);
      }
      break;
    case 'J':  // erase display, "2J" only
      if (body == "2J") console.ClearWindow();
      break;
    case 'K':  // erase to end of line, no parameters only
      if (body == "K") EraseToEndOfLine(console);
      break;
    case 'm':  // select graphic rendition
      SetAttributes(console, parameters);
      break;
    default:  // unknown command: ignored without a trace
      break;
  }
}

}  // namespace pollwick
