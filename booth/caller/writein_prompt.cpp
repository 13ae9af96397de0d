// The answer is read with the door's line editor, so its keys, echo and
// limits are those of every other entry.
#include "booth/caller/writein_prompt.h"

#include <algorithm>

#include "booth/store/answer_file.h"
#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/line_input.h"
#include "door/session/output.h"
#include "door/text/line_end.h"

namespace pollwick {

namespace {

constexpr int kListTopRow = 8;
constexpr char kPrompt[] = "Your answer: ";

std::string Spaces(int count) { return std::string(static_cast<std::size_t>(std::max(count, 0)), ' '); }

// Every byte a caller may type into an answer: 32 to 255.
std::string AnswerBytes() {
  std::string bytes;
  for (int byte = 32; byte <= 255; ++byte) bytes.push_back(static_cast<char>(byte));
  return bytes;
}

std::string AnsiPromptPlace(bool ansi, std::int16_t menu_column, std::int16_t list_rows) {
  return AnsiLocate(ansi, static_cast<std::int16_t>(kListTopRow + list_rows), menu_column);
}

}  // namespace

std::string AskOwnAnswer(Door& door, std::int16_t menu_column, std::int16_t list_rows) {
  const bool ansi = door.caller.AnsiEnabled;
  if (ansi) {
    PrintText(door, LineEnd::kNone, AnsiPromptPlace(ansi, menu_column, list_rows) + AnsiColor(ansi, 7, 0) + kPrompt);
  } else {
    PrintText(door, LineEnd::kNone, std::string(CrLf) + Spaces(menu_column - 2) + kPrompt);
  }
  return InputLine(door, "", kLongestAnswer, EndMode::kEnter, AnswerBytes(), EchoStyle::kAsTyped);
}

void ClearOwnAnswer(Door& door, std::int16_t menu_column, std::int16_t list_rows) {
  const bool ansi = door.caller.AnsiEnabled;
  PrintText(door, LineEnd::kNone,
            AnsiPromptPlace(ansi, menu_column, list_rows) + Spaces(static_cast<int>(sizeof kPrompt) + kLongestAnswer));
}

}  // namespace pollwick
