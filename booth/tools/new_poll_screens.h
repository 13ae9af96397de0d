// The two ballot screens a new poll starts with: seven rows that end where
// the ballot's list begins (row 8), the poll's title framed at the top and a
// line that tells the caller how to vote.
#pragma once

#include <string>
#include <string_view>

namespace pollwick {

// Both screens have this many rows, each ending in CR LF, so the cursor is
// left at the start of the list's first row.
inline constexpr int kBallotScreenRows = 7;

// The title (CP437) framed in CP437 double-line box characters, in colour.
std::string AnsiBallotScreen(std::string_view title);
// The same in plain ASCII for a terminal that may not show code page 437.
std::string PlainBallotScreen(std::string_view title);

}  // namespace pollwick
