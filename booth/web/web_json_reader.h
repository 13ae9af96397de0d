// What the index of a booth's polls needs from a poll's results JSON: its
// title and its total. Each poll's JSON is read instead of its files, so the
// index takes no other poll's lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pollwick {

struct PollSummary {
  std::string title;  // UTF-8
  long long total = 0;
};

// The "title" string and the whole number "total" of the JSON object in
// json; nullopt when json is not well-formed JSON or lacks either.
std::optional<PollSummary> ReadPollSummary(std::string_view json);

}  // namespace pollwick
