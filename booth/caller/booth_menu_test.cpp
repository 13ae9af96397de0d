/*
 * Checks the text of a menu row through a table of numbers, titles and marks, with no door or
 * screen involved.
 */
#include "booth/caller/booth_menu.h"

#include <gtest/gtest.h>

#include <string>

namespace pollwick {
namespace {

// Numbers 9 and 10 stand on either side of the padding, and the 70-character title shows that the
// cut leaves the mark whole.
TEST(MenuRowText, NumberInTwoColumnsTitleCutTo60AndTheMark) {
  const std::string long_title(70, 't');
  const struct {
    std::size_t number;
    MenuRow row;
    std::string text;
  } cases[] = {
      {1, {"Best door game?", PollMark::kNone}, " 1) Best door game?"},
      {9, {"Modems", PollMark::kVoted}, " 9) Modems (voted)"},
      {10, {"Chat", PollMark::kClosed}, "10) Chat (closed)"},
      {20, {long_title, PollMark::kVoted}, "20) " + std::string(60, 't') + " (voted)"},
      {3, {"", PollMark::kNone}, " 3) "},
  };
  for (const auto& c : cases) EXPECT_EQ(MenuRowText(c.number, c.row), c.text) << c.text;
}

}  // namespace
}  // namespace pollwick
