// What the store's fuzz targets share: the poll's voter and tally files as a
// target reads them and puts them back, and a run of the store that counts
// its file changes or dies at one of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "booth/store/voter_records.h"
#include "platform/files/file_change_hook.h"
#include "tests/support/fuzz_dir.h"
#include "tests/support/temp_dir.h"

namespace pollwick::fuzz_support {

struct PollFiles {
  std::optional<std::string> voters;
  std::optional<std::string> tally;
  bool operator==(const PollFiles&) const = default;
};

// An empty tally file holds what a missing one does (no counts yet): the
// store creates the file before its journal, and a run that dies in between
// leaves it empty.
inline PollFiles ReadPoll(const FuzzDir& dir) {
  PollFiles files{test_support::ReadBytes(dir.PathOf("poll.log")), test_support::ReadBytes(dir.PathOf("poll.tab"))};
  if (files.tally && files.tally->empty()) files.tally.reset();
  return files;
}

// The directory holding only these files.
inline void PutPoll(const FuzzDir& dir, const PollFiles& files) {
  dir.Clear();
  if (files.voters) dir.Write("poll.log", *files.voters);
  if (files.tally) dir.Write("poll.tab", *files.tally);
}

// The name field of record k less its trailing blanks, missing bytes as 0,
// as the reports show a record cut short.
inline std::string StoredName(const std::string& voters, std::int64_t k) {
  std::string field = voters.substr(
      std::min<std::size_t>(voters.size(), static_cast<std::size_t>(k) * kVoterRecordSize), kVoterNameSize);
  field.resize(kVoterNameSize, '\0');
  const std::size_t end = field.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : field.substr(0, end + 1);
}

// The process "dies" at a chosen file change: the hook throws this, which no
// handler of the store catches, so the files stay as that instant left them.
struct Killed {};

namespace file_changes {
inline int seen = 0;
inline int kill_at = 0;  // 0: count only
inline void CountOrKill() {
  if (++seen == kill_at) throw Killed{};
}
// The hook in place while it lives, whatever leaves the work.
class Counting {
 public:
  explicit Counting(int kill_at_change) {
    seen = 0;
    kill_at = kill_at_change;
    SetFileChangeHook(CountOrKill);
  }
  ~Counting() { SetFileChangeHook(nullptr); }
  Counting(const Counting&) = delete;
  Counting& operator=(const Counting&) = delete;
};
}  // namespace file_changes

// Runs work and returns the number of file changes it made.
template <class Work>
int CountFileChanges(Work&& work) {
  const file_changes::Counting counting(0);
  work();
  return file_changes::seen;
}

// Runs work, ending it at its file change number at (1 for the first): true
// when it ended there.
template <class Work>
bool KilledAtFileChange(int at, Work&& work) {
  const file_changes::Counting counting(at);
  try {
    work();
  } catch (const Killed&) {
    return true;
  }
  return false;
}

}  // namespace pollwick::fuzz_support
