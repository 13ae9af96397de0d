// DIR/index.html: a link to the page of each poll published in DIR, with its
// title and total of votes, taken from the poll's results JSON.
#pragma once

#include <string>
#include <vector>

namespace pollwick {

// The lock the index is rewritten under, in the web directory.
inline constexpr char kWebIndexLockName[] = ".index.lck";

// Rewrites web_directory/index.html with one entry per poll whose results
// JSON (<base name>.json, as PublishWebResults writes it) is in the
// directory, whichever run or node wrote it, sorted by base name, each
// linking to the page beside it. Runs under web_directory/.index.lck, so two
// nodes finishing at once leave the later index whole; it takes no poll's
// lock, so call it after the poll's lock is released. A JSON file that cannot
// be read as a poll's results is listed by its base name without a link. The
// index is replaced whole; a failure is a DoorFailure naming the file.
void WriteWebIndex(const std::string& web_directory);

// The page's bytes for entries read already, for tests and WriteWebIndex.
struct WebIndexEntry {
  std::string base_name;  // bytes of the file name, without ".json"
  bool has_results = false;
  std::string title;  // UTF-8, from the JSON
  long long total = 0;
};
std::string WebIndexPage(const std::vector<WebIndexEntry>& entries);

}  // namespace pollwick
