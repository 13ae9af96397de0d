// The poll's results as JSON, for web sites and scripts:
// {"title": ..., "footer": ..., "total": N, "updated": "...",
//  ["closes": "YYYY-MM-DD", "ended": true|false, only for a poll with a closing date]
//  "choices": [{"number": 1, "text": ..., "votes": N, "share": 33.3}, ...]}
#pragma once

#include <string>

#include "booth/web/web_results.h"

namespace pollwick {

// UTF-8, one choice a line, ending in a line feed.
std::string ResultsJson(const WebResults& results);

}  // namespace pollwick
