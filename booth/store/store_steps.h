// The steps the vote store's operations share: whether the poll has any file
// yet, holding its lock, checking a choice, and the work done under the lock
// once a vote stands.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "booth/store/poll_lock.h"
#include "booth/store/vote_journal.h"
#include "booth/store/vote_store.h"
#include "booth/store/vote_work.h"
#include "booth/store/voter_records.h"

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
void RunWhileLocked(VoteOutcome& outcome, LockedVoteWork& work);

// The form of the store's calls that take a while_locked function: it runs
// once the vote stands and sees no records.
class AfterTheVote final : public LockedVoteWork {
 public:
  explicit AfterTheVote(const std::function<void(const VoteOutcome&)>& while_locked) : while_locked_(while_locked) {}
  void Stored(const VoteOutcome& outcome) override {
    if (while_locked_) while_locked_(outcome);
  }

 private:
  const std::function<void(const VoteOutcome&)>& while_locked_;
};

// The voter check made again under the lock, in one pass that also shows
// work every block of records ahead of the caller's: true when user_name is
// recorded (its block and those after it are not shown).
bool NameRecordedShowingWork(const VoterRecords& voters, const std::string& user_name, LockedVoteWork& work);

// Whether RecordVoteLocked begins the work and makes the voter check's pass
// itself, or its caller made them and found no record of the name.
enum class VoterCheckMade { kNotYet, kNameNotFound };

// RecordVote once the lock is held (vote_record.cpp); a change for a caller
// no longer recorded records a new vote through it. With answer, the vote is
// for the answer it appends to the answer file, in the same journaled step
// (a write-in, writein_vote.cpp).
VoteOutcome RecordVoteLocked(const std::string& base_name, const std::string& user_name,
                             const std::string& date_mm_dd_yyyy, int choice, int choice_count, LockedVoteWork& work,
                             std::optional<WriteInJournal> answer = std::nullopt,
                             VoterCheckMade check = VoterCheckMade::kNotYet);

}  // namespace pollwick
