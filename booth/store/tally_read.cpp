// The poll's counts and records read as they stand under its lock: the tally
// the results show, and what /R rebuilds the reports from.
#include "booth/store/vote_store.h"

#include <memory>

#include "booth/store/store_steps.h"
#include "booth/store/tally_counts.h"
#include "booth/store/voter_lookup.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"

namespace pollwick {

// Reads the poll's counts, and for a rebuild its voter records too, under one hold of the poll's
// lock. Both functions take the lock before opening a file and return early when the wait was
// given up. The lock is declared first, so it is let go last, after the local file handles.
std::optional<std::vector<std::int16_t>> ReadTally(LockWaiter& waiter, const std::string& base_name, int choice_count) {
  const PollLock lock(base_name, waiter);
  // No value means the wait was given up; a missing tally file gives choice_count zeros instead.
  if (!lock.Held()) return std::nullopt;
  const PlatformFile tally_file("tally file", ResolvePath(TallyFileName(base_name)),
                                PlatformFile::Mode::kReadIfPresent);
  return ReadCounts(tally_file, choice_count);
}

bool ReadPollUnderLock(LockWaiter& waiter, const std::string& base_name, int choice_count,
                       const std::function<void(const VoteOutcome&)>& while_locked) {
  const PollLock lock(base_name, waiter);
  if (!lock.Held()) return false;
  VoteOutcome outcome;
  auto voter_file = std::make_shared<const PlatformFile>("voter file", ResolvePath(VoterFileName(base_name)),
                                                         PlatformFile::Mode::kReadIfPresent);
  if (voter_file->IsOpen()) outcome.voters = RecordsOf(voter_file);
  const PlatformFile tally_file("tally file", ResolvePath(TallyFileName(base_name)),
                                PlatformFile::Mode::kReadIfPresent);
  outcome.counts = ReadCounts(tally_file, choice_count);
  // Runs with the lock still held, so the counts and records belong to the same moment. An empty
  // function throws std::bad_function_call here, while AfterTheVote skips one.
  while_locked(outcome);
  return true;
}

}  // namespace pollwick
