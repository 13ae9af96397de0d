// The steps the vote store's operations share.
#include "booth/store/store_steps.h"

#include <stdexcept>

#include "booth/store/poll_file_names.h"
#include "booth/store/tally_limit.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"

namespace pollwick {

// Small checks and wrappers the store's vote operations share. ChangeVote shows their order: the
// choice is checked before the lock is asked for, the lock is required before the voter or tally
// file is opened, and the extra work runs after the commit.
bool NothingOfThePollYet(const std::string& base_name) {
  return !FindPath(LockFileName(base_name)).exists && !FindPath(VoterFileName(base_name)).exists &&
         !FindPath(JournalFileName(base_name)).exists;
}

void RequireLock(const PollLock& lock) {
  if (!lock.Held()) throw DoorFailure("the wait for the poll's lock was given up; nothing was recorded");
}

void CheckChoice(const char* what, int choice, int choice_count) {
  // The top of 32767 also keeps choice within the 16 bits ChangeVote casts it to for the voter
  // record.
  if (choice_count < 1 || choice_count > kMaxCount || choice < 1 || choice > choice_count) {
    throw std::invalid_argument(std::string(what) + ": choice " + std::to_string(choice) + " of " +
                                std::to_string(choice_count));
  }
}

void RunWhileLocked(VoteOutcome& outcome, LockedVoteWork& work) {
  try {
    work.Stored(outcome);
  } catch (const DoorFailure& failure) {
    // An earlier fault is kept; anything other than a DoorFailure still reaches the caller.
    if (outcome.fault_after_commit.empty()) outcome.fault_after_commit = failure.what();
  }
}

bool NameRecordedShowingWork(const VoterRecords& voters, const std::string& user_name, LockedVoteWork& work) {
  bool found = false;
  voters.VisitBlocksFrom(0, [&](std::string_view block) {
    for (std::size_t at = 0; !found && at < block.size(); at += kVoterRecordSize) {
      found = RecordHoldsName(block.substr(at, kVoterRecordSize), user_name);
    }
    // Nothing is written after a recorded name: the work is not shown more.
    if (found) return false;
    // Blocks go out as they are read: with the name in the third block, work has already been
    // given two when this returns true.
    work.Records(block);
    return true;
  });
  return found;
}

}  // namespace pollwick
