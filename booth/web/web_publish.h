// POLLWICK_WEB=DIR: after every recorded vote, and on /R, the poll's results
// are also published as DIR/<base name>.html and DIR/<base name>.json, under
// the poll's lock and each replaced whole, as the reports are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "booth/config/poll_config.h"

namespace pollwick {

inline constexpr char kWebVariable[] = "POLLWICK_WEB";

// The directory POLLWICK_WEB names; "" when it is not set or empty, which
// publishes nothing.
std::string WebDirectoryFromEnvironment();

// DIR/<base name>.html and DIR/<base name>.json.
std::string WebPagePath(const std::string& web_directory, const std::string& base_name);
std::string WebJsonPath(const std::string& web_directory, const std::string& base_name);

// Writes the page, then the JSON, so a JSON file always has its page beside
// it. Nothing when web_directory is "". A failure is a DoorFailure naming the
// file.
void PublishWebResults(const std::string& web_directory, const PollConfig& config,
                       const std::vector<std::string>& choice_items, const std::vector<std::int16_t>& counts,
                       const std::string& updated);

}  // namespace pollwick
