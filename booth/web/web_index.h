// DIR/index.html: a link to the page of each poll published in DIR, with its
// title and total of votes, taken from the poll's results JSON.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pollwick {

// The lock the index is rewritten under, in the web directory.
inline constexpr char kWebIndexLockName[] = ".index.lck";
// How long a caller's run tries that lock before it leaves the index to the
// next publish: the index is a convenience, the caller's call is not.
inline constexpr std::int64_t kWebIndexLockWaitMs = 2000;

// How WriteWebIndex spends the time while another holds the index's lock:
// called after each attempt that found it held, it waits a moment (and may
// end the run by throwing); false once the wait has lasted long enough.
using IndexLockWait = std::function<bool()>;
// Told of what the sysop should hear (a JSON file skipped, a lock file
// mended).
using IndexNote = std::function<void(const std::string&)>;

// Rewrites web_directory/index.html with one entry per poll whose results
// JSON (<base name>.json, as PublishWebResults writes it) is in the
// directory, whichever run or node wrote it, sorted by base name, each
// linking to the page beside it. Runs under web_directory/.index.lck, so two
// nodes finishing at once leave the later index whole; it takes no poll's
// lock, so call it after the poll's lock is released. A JSON file that cannot
// be read as a poll's results is listed by its base name without a link; one
// that belongs to anybody but the door's user or root is left out (anybody
// may put a file in a shared directory), with a note. The index is replaced
// whole; a failure is a DoorFailure naming the file. Without wait the lock is
// waited for through signals; with it, false when wait gave up before the
// lock was had: the index is left as it was.
bool WriteWebIndex(const std::string& web_directory, const IndexLockWait& wait = {}, const IndexNote& note = {});

// The page's bytes for entries read already, for tests and WriteWebIndex.
struct WebIndexEntry {
  std::string base_name;  // bytes of the file name, without ".json"
  bool has_results = false;
  std::string title;  // UTF-8, from the JSON
  long long total = 0;
};
std::string WebIndexPage(const std::vector<WebIndexEntry>& entries);

}  // namespace pollwick
