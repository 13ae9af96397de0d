// The entry that adds an answer is left out of the list's column, which
// the choices alone set, so a poll lists its choices where it always has.
#include "booth/caller/ballot_list.h"

#include <algorithm>

#include "booth/caller/choice_list.h"
#include "booth/caller/writein_prompt.h"
#include "booth/config/added_choices.h"
#include "door/session/door.h"
#include "door/session/line_input.h"
#include "door/session/output.h"
#include "door/text/line_end.h"
#include "door/text/numeric_value.h"
#include "door/text/text_fit.h"

namespace pollwick {

namespace {

constexpr int kBallotTopRow = 8;

std::string Spaces(int count) { return std::string(static_cast<std::size_t>(std::max(count, 0)), ' '); }

std::int16_t AnsiBallot(Door& door, const std::vector<std::string>& items, std::int16_t menu_column) {
  const ChoiceListStyle style{};  // cyan items, black on grey highlight, dark grey brackets
  std::int16_t selection = 1;
  return ChoiceListViewer(door, items, style, selection, kBallotTopRow, menu_column);
}

std::int16_t PlainBallot(Door& door, const std::vector<std::string>& items, std::int16_t menu_column,
                         bool shown_again) {
  const auto count = static_cast<std::int16_t>(items.size());
  for (bool again = shown_again;; again = true) {
    // Shown again after the echoed entry: on a fresh line, in the first showing's columns.
    if (again && door.console().CursorColumn() != 1) PrintText(door, LineEnd::kNone, CrLf);
    while (door.console().CursorRow() < kBallotTopRow) PrintText(door, LineEnd::kNone, CrLf);
    for (std::size_t i = 1; i <= items.size(); ++i) {
      PrintText(door, LineEnd::kCrLf, Spaces(menu_column) + PadRight(std::to_string(i) + ")", 3) + items[i - 1]);
    }
    PrintText(door, LineEnd::kNone, std::string(CrLf) + Spaces(menu_column - 2) + "Select a Number: ");
    const std::string entry = InputLine(door, "", 2, EndMode::kEnter, "1234567890", EchoStyle::kAsTyped);
    const std::int32_t vote = RoundToInt32(NumericValue(entry));
    if (vote >= 1 && vote <= count) return static_cast<std::int16_t>(vote);
  }
}

}  // namespace

BallotChoice AskChoice(Door& door, const std::vector<std::string>& items, std::int16_t menu_column, bool offer) {
  std::vector<std::string> entries = items;
  if (offer) entries.push_back(kAddAnswerEntry);
  const bool ansi = door.caller.AnsiEnabled;
  for (bool again = false;; again = true) {
    const std::int16_t vote =
        ansi ? AnsiBallot(door, entries, menu_column) : PlainBallot(door, entries, menu_column, again);
    door.platform.Flush();
    if (!offer || static_cast<std::size_t>(vote) <= items.size()) return BallotChoice{vote, {}};
    const auto list_rows = static_cast<std::int16_t>(entries.size());
    std::string answer = TidyAnswer(AskOwnAnswer(door, menu_column, list_rows));
    if (!answer.empty()) return BallotChoice{0, answer};
    if (ansi) ClearOwnAnswer(door, menu_column, list_rows);
  }
}

}  // namespace pollwick
