// The prompt for a caller's own answer, below the ballot's list: on the
// ANSI ballot on the row under the list at the list's column, on the plain
// ballot on a new line, indented as "Select a Number: " is.
#pragma once

#include <cstdint>
#include <string>

namespace pollwick {

struct Door;

// The answer as typed, at most kLongestAnswer bytes of 32-255. list_rows
// counts the list's entries (the ANSI list starts on row 8).
std::string AskOwnAnswer(Door& door, std::int16_t menu_column, std::int16_t list_rows);
// Blanks the ANSI prompt's row again, for the list shown anew.
void ClearOwnAnswer(Door& door, std::int16_t menu_column, std::int16_t list_rows);

}  // namespace pollwick
