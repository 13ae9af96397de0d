// A poll's results as the web page and the JSON publish them: the same
// counts and shares a caller sees with /S, the configuration's text in UTF-8,
// and no voter's name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "booth/config/poll_config.h"

namespace pollwick {

struct WebChoice {
  int number = 0;        // 1-based, as on the ballot
  std::string text;      // UTF-8, the configuration line without the ballot's blanks
  int votes = 0;         // the count as the tally file holds it
  int share_tenths = 0;  // tenths of a percent; a poll's add up to 1000
};

struct WebResults {
  std::string title;    // UTF-8, line 13
  std::string footer;   // UTF-8, line 14; empty when the line is
  std::string updated;  // ISO 8601 with offset
  int total = 0;
  std::vector<WebChoice> choices;
  // Only for a poll with a closing date: YYYY-MM-DD, and whether it had
  // come on the day of `updated`. Empty: the poll has none.
  std::string closes;
  bool ended = false;
};

// choice_items are " " + text + " "; counts has at least one per item.
WebResults MakeWebResults(const PollConfig& config, const std::vector<std::string>& choice_items,
                          const std::vector<std::int16_t>& counts, const std::string& updated);

}  // namespace pollwick
