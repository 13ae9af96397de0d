// The booth's menu: "Polls" on row 1, one row per poll from row 3, and below
// them the prompt. A caller with ANSI moves a highlight with the cursor keys,
// types a number or takes the highlighted row with Enter, and leaves with Q;
// a caller without ANSI types a number and leaves with an empty entry.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pollwick {

struct Door;

enum class PollMark { kNone, kVoted, kClosed, kEnded, kLevel };

struct MenuRow {
  std::string title;  // the poll's title line
  PollMark mark = PollMark::kNone;
  int level = 0;  // the poll's level, for kLevel
};

inline constexpr char kPlainMenuPrompt[] = "Select a poll, or press Enter to leave: ";
inline constexpr char kAnsiMenuPrompt[] = "Select a poll, or press Q to leave: ";

// " 1) " (the number right-aligned in two columns), the title cut to 60
// columns, then " (voted)", " (closed)", " (ended)" or " (level N)".
std::string MenuRowText(std::size_t number, const MenuRow& row);

// Clears the screen, shows the menu with the first row highlighted and takes
// the caller's answer: the number chosen (which may be out of range; the
// booth then shows the menu again), nothing when the caller leaves.
std::optional<int> AskBoothMenu(Door& door, const std::vector<MenuRow>& rows);

}  // namespace pollwick
