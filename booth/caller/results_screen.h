// The poll's results as a caller is shown them: one row per choice with its
// count, its share of all votes and a bar scaled to the largest count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pollwick {

struct Door;

// The title line, an empty line, the rows and an empty line, each ending in
// CR LF. With ansi the title and rows carry the report's colours (the title
// yellow on black) and the bars are CP437
// full blocks; without it they hold no escape sequence and the bars are "#".
// choice_items are " " + text + " "; counts has at least one per item.
std::string ResultsText(bool ansi, const std::string& title_line, const std::vector<std::string>& choice_items,
                        const std::vector<std::int16_t>& counts);

// Clears the screen and shows the results to the caller and the console,
// leaving the cursor on the line below them. A note goes on the first line,
// above the results, for both.
void ShowResultsPage(Door& door, const std::string& title_line, const std::vector<std::string>& choice_items,
                     const std::vector<std::int16_t>& counts, const std::string& note = "");

// The results page, then a wait for a key with the press-a-key prompt (the
// time and idle limits hold).
void ShowResults(Door& door, const std::string& press_key_prompt, const std::string& title_line,
                 const std::vector<std::string>& choice_items, const std::vector<std::int16_t>& counts,
                 const std::string& note = "");

}  // namespace pollwick
