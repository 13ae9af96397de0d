// The steps the vote store's operations share: whether the poll has any file
// yet, holding its lock, checking a choice, and the work done under the lock
// once a vote stands.
#pragma once

#include <functional>
#include <string>

#include "booth/store/poll_lock.h"
#include "booth/store/vote_store.h"

namespace pollwick {

// Nothing of the poll yet: no voter, and no other node at work (its lock
// file would be there), so nothing is made before the later checks pass.
bool NothingOfThePollYet(const std::string& base_name);
// The lock for recording: nothing is written without it (a DoorFailure when
// the waiter gave the wait up).
void RequireLock(const PollLock& lock);
// Throws std::invalid_argument, naming what, for a choice outside 1 to
// choice_count or a choice_count outside the tally's limit.
void CheckChoice(const char* what, int choice, int choice_count);
// What fails once the vote stands is said in fault_after_commit: the caller
// is thanked, and the sysop told that the vote was recorded.
void RunWhileLocked(VoteOutcome& outcome, const std::function<void(const VoteOutcome&)>& while_locked);
// RecordVote once the lock is held (vote_record.cpp); a change for a caller
// no longer recorded records a new vote through it.
VoteOutcome RecordVoteLocked(const std::string& base_name, const std::string& user_name,
                             const std::string& date_mm_dd_yyyy, int choice, int choice_count,
                             const std::function<void(const VoteOutcome&)>& while_locked);

}  // namespace pollwick
