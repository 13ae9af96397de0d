// The arrow-key choice list. The whole list goes out in one write; each move
// repaints only the two entries concerned.
#include "booth/caller/choice_list.h"

#include <algorithm>

#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/key_input.h"
#include "door/session/key_kind.h"
#include "door/session/line_input.h"
#include "door/session/output.h"
#include "door/text/text_fit.h"

namespace pollwick {

namespace {

enum class ListKey { kUp, kDown, kEnter, kOther };

// The digits 8 and 2 move too, as on a numeric keypad without its arrows.
ListKey Classify(const std::string& key) {
  // Keys are named by ClassifyKey first, so only 8 and 2 need a look at the key itself; the other
  // digits are ignored like any unknown key.
  switch (ClassifyKey(key)) {
    case KeyKind::kUp:
      return ListKey::kUp;
    case KeyKind::kDown:
      return ListKey::kDown;
    case KeyKind::kEnter:
      return ListKey::kEnter;
    case KeyKind::kDigit:
      if (key == "8") return ListKey::kUp;
      if (key == "2") return ListKey::kDown;
      return ListKey::kOther;
    default:
      return ListKey::kOther;
  }
}

}  // namespace

std::int16_t ChoiceListViewer(Door& door, const std::vector<std::string>& entries, const ChoiceListStyle& style,
                              std::int16_t& selection, std::int16_t top_row, std::int16_t left_column) {
  const bool ansi = door.caller.AnsiEnabled;
  const auto count = static_cast<std::int16_t>(entries.size());
  // An empty list returns 0 at once, with nothing written and no key awaited; there would be no
  // entry to highlight.
  if (count == 0) return 0;
  // Only 0 is put right. Any other start must lie between 1 and the count, since it is used as an
  // index below.
  if (selection == 0) selection = 1;

  // Both forms of an entry are padded to the widest one, so the closing brackets line up and a
  // repaint covers the old text exactly.
  std::size_t width = 0;
  for (const std::string& entry : entries) width = std::max(width, entry.size());
  std::vector<std::string> normal;
  std::vector<std::string> highlighted;
  for (const std::string& entry : entries) {
    const std::string fitted = PadRight(entry, static_cast<int>(width));
    normal.push_back(AnsiColor(ansi, style.item_foreground, style.item_background) + fitted);
    highlighted.push_back(AnsiColor(ansi, style.highlight_foreground, style.highlight_background) +
                          (style.capitals ? UpperCaseCp437(fitted) : fitted));
  }
  const std::string bracket = AnsiColor(ansi, style.bracket_foreground, 0);
  // Items count from 1: with top_row 8, item 3 is on row 10.
  auto row_of = [&](std::int16_t item) { return static_cast<std::int16_t>(top_row + item - 1); };
  // Starts one column past the opening bracket, so a move repaints the text and leaves the
  // brackets alone.
  auto entry_at = [&](std::int16_t item, const std::vector<std::string>& forms) {
    return AnsiLocate(ansi, row_of(item), static_cast<std::int16_t>(left_column + 1)) +
           forms[static_cast<std::size_t>(item - 1)];
  };

  std::string list;
  // The bracket colour is set again before "]" because the entry's own colour is still in force
  // there.
  for (std::int16_t item = 1; item <= count; ++item) {
    list += AnsiLocate(ansi, row_of(item), left_column) + bracket + "[" + normal[static_cast<std::size_t>(item - 1)] +
            bracket + "]";
  }
  PrintText(door, LineEnd::kNone, list);
  PrintText(door, LineEnd::kNone, entry_at(selection, highlighted));

  for (;;) {
    const ListKey key = Classify(WaitForKeys(door));
    if (key == ListKey::kEnter) return selection;
    if (key == ListKey::kOther) continue;
    // Goes out while selection still names the old entry; changing selection first would leave the
    // old highlight on the screen.
    PrintText(door, LineEnd::kNone, entry_at(selection, normal));
    if (key == ListKey::kUp) {
      // The ends wrap: of 4 entries, up from 1 goes to 4 and down from 4 goes to 1. As selection
      // is the caller's own variable, each move shows there at once.
      selection = selection > 1 ? static_cast<std::int16_t>(selection - 1) : count;
    } else {
      selection = selection < count ? static_cast<std::int16_t>(selection + 1) : std::int16_t{1};
    }
    PrintText(door, LineEnd::kNone, entry_at(selection, highlighted));
  }
}

}  // namespace pollwick
