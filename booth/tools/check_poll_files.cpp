// The poll's voter, tally and journal files as the check reads them.
#include "booth/tools/check_poll_files.h"

#include "booth/store/little_endian.h"
#include "booth/store/poll_damage.h"
#include "booth/store/poll_file_names.h"
#include "booth/store/voter_records.h"
#include "booth/tools/check_printout.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"

namespace pollwick {

// What the door's voter check says of damaged files (read, never mended),
// under a shared lock when the poll has a lock file.
void CheckPollDamage(const std::string& base, Findings& report) {
  const PlatformFile lock("lock file", ResolvePath(LockFileName(base)), PlatformFile::Mode::kReadIfPresent);
  if (lock.IsOpen() && !lock.LockSharedUntilSignal()) return;
  for (const std::string& damage : FindPollDamage(base)) report.Note(damage);
}

// The counts and records as they stand (under a shared lock when the poll
// has a lock file, so no vote is seen half-way), without the rollback the
// door's voter check would make first.
void CheckPollFiles(const std::string& base, const std::vector<std::string>& items, Findings& report) {
  const PlatformFile lock("lock file", ResolvePath(LockFileName(base)), PlatformFile::Mode::kReadIfPresent);
  if (lock.IsOpen() && !lock.LockSharedUntilSignal()) return;
  const PlatformFile voters("voter file", ResolvePath(VoterFileName(base)), PlatformFile::Mode::kReadIfPresent);
  const PlatformFile tally("tally file", ResolvePath(TallyFileName(base)), PlatformFile::Mode::kReadIfPresent);
  const std::int64_t records = voters.IsOpen() ? VoterRecordCount(voters.Size()) : 0;
  report.Ok("voter file " + VoterFileName(base) + ": " +
            (voters.IsOpen() ? std::to_string(records) + " records" : std::string("not there yet")));
  if (!tally.IsOpen()) {
    report.Ok("tally file " + TallyFileName(base) + ": not there yet");
  } else {
    const std::string bytes = tally.ReadAt(0, items.size() * kInt16Size);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::size_t at = i * kInt16Size;
      const int count = at + kInt16Size <= bytes.size() ? DecodeInt16(std::string_view(bytes).substr(at)) : 0;
      report.Ok("tally file " + TallyFileName(base) + ", choice " + std::to_string(i + 1) + " (" +
                ShownText(items[i].substr(1, items[i].size() - 2)) + "): " + std::to_string(count) + " votes");
    }
  }
  if (FindPath(JournalFileName(base)).exists) {
    report.Note("journal " + JournalFileName(base) +
                ": a vote a run left half-recorded when it died; the next run's voter check settles it (keeps the "
                "vote when its record is whole, else puts the counts and records back), and the counts above are "
                "before that");
  }
}

}  // namespace pollwick
