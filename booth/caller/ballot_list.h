// The ballot's list and what the caller takes from it: a choice, or, on a
// poll that takes answers, an answer of the caller's own. The ANSI caller
// moves through the list with the cursor keys; the others type a number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pollwick {

struct Door;

struct BallotChoice {
  std::int16_t vote = 0;  // 1 to the number of items, when answer is empty
  std::string answer;     // the caller's own answer, tidied; never blank when given
};

// The list of items at menu_column from row 8 until the caller chooses. With
// offer, one more entry after the items adds an answer: it is asked for
// below the list, and an empty one shows the list and prompt again.
BallotChoice AskChoice(Door& door, const std::vector<std::string>& items, std::int16_t menu_column, bool offer);

}  // namespace pollwick
