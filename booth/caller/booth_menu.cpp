// The menu is written as lines, so a caller without ANSI gets the same text;
// with ANSI the rows carry the choice list's colours and only the two rows a
// move concerns are repainted.
#include "booth/caller/booth_menu.h"

#include <algorithm>

#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/key_input.h"
#include "door/session/key_kind.h"
#include "door/session/line_input.h"
#include "door/session/output.h"
#include "door/session/status_line.h"
#include "door/text/line_end.h"
#include "door/text/numeric_value.h"

namespace pollwick {

namespace {

// With a two-digit number and the longest mark added below, a row takes 4 + 60 + 9 = 73 columns.
// It so fits one line of an 80-column screen; a wrapped row would push the rows below it away from
// where Paint and BackToPrompt look for them.
constexpr std::size_t kTitleColumns = 60;
// Tied to DrawMenu, which writes the heading and an empty line above the first poll.
constexpr int kFirstRow = 3;
constexpr std::size_t kMostDigits = 2;

enum class MenuKey { kUp, kDown, kEnter, kLeave, kDigit, kBackspace, kOther };

// The kit's keys, and the booth's own: Q leaves the booth.
MenuKey Classify(const std::string& key) {
  switch (ClassifyKey(key)) {
    case KeyKind::kUp:
      return MenuKey::kUp;
    case KeyKind::kDown:
      return MenuKey::kDown;
    case KeyKind::kEnter:
      return MenuKey::kEnter;
    case KeyKind::kDigit:
      return MenuKey::kDigit;
    case KeyKind::kBackspace:
      return MenuKey::kBackspace;
    case KeyKind::kPrintable:
      return key == "Q" || key == "q" ? MenuKey::kLeave : MenuKey::kOther;
    case KeyKind::kOther:
      break;
  }
  return MenuKey::kOther;
}

// Works on the screen DrawMenu has just written, since it repaints rows in place. It needs at
// least one row, because Ask paints row 1 at once, and it holds the rows by reference, so they
// must outlive it.
class AnsiMenu {
 public:
  AnsiMenu(Door& door, const std::vector<MenuRow>& rows) : door_(door), rows_(rows) {}

  // Typed digits and the highlight are kept apart: a move leaves the digits standing, and on Enter
  // they win. With row 2 highlighted, Enter alone gives 2, while 5 and Enter gives 5.
  std::optional<int> Ask() {
    const auto count = static_cast<int>(rows_.size());
    std::string digits;
    Paint(highlight_, Style::kHighlighted);
    BackToPrompt(digits);
    for (;;) {
      const std::string key = WaitForKeys(door_);
      switch (Classify(key)) {
        case MenuKey::kLeave:
          return std::nullopt;
        case MenuKey::kEnter:
          // The typed number is not held against the rows here; 0 comes back as 0, and the booth's
          // loop then asks again.
          return digits.empty() ? highlight_ : RoundToInt32(NumericValue(digits));
        case MenuKey::kDigit:
          if (digits.size() < kMostDigits) {
            digits += key;
            PrintText(door_, LineEnd::kNone, key);
          }
          break;
        case MenuKey::kBackspace:
          // Without a digit to take back, the rubout would eat into the prompt.
          if (!digits.empty()) {
            digits.pop_back();
            PrintText(door_, LineEnd::kNone, "\b \b");
          }
          break;
        case MenuKey::kUp:
        case MenuKey::kDown:
          // The old row has to be repainted before highlight_ changes, as Paint is told the row by
          // its number. The ends wrap: of 3 rows, up from 1 gives 3 and down from 3 gives 1.
          Paint(highlight_, Style::kNormal);
          highlight_ = Classify(key) == MenuKey::kUp ? (highlight_ > 1 ? highlight_ - 1 : count)
                                                     : (highlight_ < count ? highlight_ + 1 : 1);
          Paint(highlight_, Style::kHighlighted);
          // Painting leaves the cursor at the end of a menu row, where the next digit's echo would
          // land.
          BackToPrompt(digits);
          break;
        case MenuKey::kOther:
          break;
      }
    }
  }

 private:
  enum class Style { kNormal, kHighlighted };

  void Paint(int number, Style style) {
    const bool ansi = door_.caller.AnsiEnabled;
    const auto row = static_cast<std::int16_t>(kFirstRow + number - 1);
    const std::string color = style == Style::kHighlighted ? AnsiColor(ansi, 0, 7) : AnsiColor(ansi, 3, 0);
    PrintText(door_, LineEnd::kNone,
              AnsiLocate(ansi, row, 1) + color +
                  MenuRowText(static_cast<std::size_t>(number), rows_[static_cast<std::size_t>(number - 1)]));
  }

  // The cursor back after the prompt and the digits typed, in plain colours.
  void BackToPrompt(const std::string& digits) {
    const bool ansi = door_.caller.AnsiEnabled;
    // The prompt's row comes right after the last poll: 5 polls fill rows 3 to 7, so it is on row
    // 8.
    const auto row = static_cast<std::int16_t>(kFirstRow + rows_.size());
    // sizeof counts the closing NUL, which makes it the 1-based column just after the prompt: 36
    // characters give column 37, and 39 once two digits are typed.
    const auto column = static_cast<std::int16_t>(sizeof(kAnsiMenuPrompt) + digits.size());
    PrintText(door_, LineEnd::kNone, AnsiLocate(ansi, row, column) + AnsiReset(ansi));
  }

  Door& door_;
  const std::vector<MenuRow>& rows_;
  int highlight_ = 1;
};

// The rows and the prompt, as lines from the top of a cleared screen.
void DrawMenu(Door& door, const std::vector<MenuRow>& rows) {
  const bool ansi = door.caller.AnsiEnabled;
  ClearScreen(door);
  std::string text = "Polls" + std::string(CrLf) + std::string(CrLf);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    text += AnsiColor(ansi, 3, 0) + MenuRowText(i + 1, rows[i]) + std::string(CrLf);
  }
  text += AnsiReset(ansi) + (ansi ? kAnsiMenuPrompt : kPlainMenuPrompt);
  PrintText(door, LineEnd::kNone, text);
}

}  // namespace

std::string MenuRowText(std::size_t number, const MenuRow& row) {
  std::string text = (number < 10 ? " " : "") + std::to_string(number) + ") " + row.title.substr(0, kTitleColumns);
  if (row.mark == PollMark::kVoted) text += " (voted)";
  if (row.mark == PollMark::kClosed) text += " (closed)";
  return text;
}

std::optional<int> AskBoothMenu(Door& door, const std::vector<MenuRow>& rows) {
  DrawMenu(door, rows);
  // Runs after the menu is drawn and before a key is read, so that keys typed ahead on an earlier
  // screen do not choose a poll.
  if (!door.settings.KeepTypeAhead) FlushInput(door);
  if (door.caller.AnsiEnabled) return AnsiMenu(door, rows).Ask();
  const std::string entry = InputLine(door, "", kMostDigits, EndMode::kEnter, "1234567890", EchoStyle::kAsTyped);
  if (entry.empty()) return std::nullopt;
  return RoundToInt32(NumericValue(entry));
}

}  // namespace pollwick
