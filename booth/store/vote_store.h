// The poll's state on disk: the voter file (BaseName + ".log", 52-byte records
// of who voted, when and for what) and the tally file (BaseName + ".tab", one
// 16-bit little-endian count per choice). Several nodes may vote in one poll at
// once, so recording a vote runs under an exclusive lock on BaseName + ".lck".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "booth/store/answer_file.h"
#include "booth/store/poll_file_names.h"
#include "booth/store/tally_limit.h"
#include "booth/store/vote_work.h"
#include "booth/store/voter_records.h"
#include "platform/base/fatal_error.h"

namespace pollwick {

class LockWaiter;

// Where the next record goes: right after the records the voter check counts,
// so reading and appending always agree on a damaged file.
std::int64_t NextRecordOffset(std::int64_t file_length);

// True when user_name (compared byte for byte with the stored name less its
// trailing blanks) is in the voter file. A missing voter file holds no one.
bool HasVoted(const std::string& base_name, const std::string& user_name);

// True when the poll's voter file holds a record: faults that stop a new poll
// only warn in one whose stored votes must stay countable.
bool PollHasRecords(const std::string& base_name);

// Every call below that reads or writes the poll's files takes its lock,
// waiting for it with waiter (poll_lock.h), which is told what the files
// showed under it; there is no other way for these calls to wait.

// The first choice_count counts of the tally file, read under the poll's lock
// so that a vote being recorded on another node is seen whole or not at all,
// and after a vote a dead run left half-recorded is rolled back.
// A missing tally file, and counts past its end, read as 0. Nothing when the
// waiter gave the wait up.
std::optional<std::vector<std::int16_t>> ReadTally(LockWaiter& waiter, const std::string& base_name, int choice_count);

enum class VoterCheck {
  kMayVote,
  kHasVoted,
  kInterrupted,  // the waiter gave up the wait for the poll's lock
};

// The voter check a run starts with: under the poll's lock, a vote left
// half-recorded by a dead run is rolled back first, then HasVoted; the
// waiter is told of every damage FindPollDamage finds (under the lock, or,
// in a poll that has none yet, without it). A poll without a lock, voter or
// journal file has no voter yet: then nothing is opened, so a check that
// fails later leaves no file.
VoterCheck CheckVoter(LockWaiter& waiter, const std::string& base_name, const std::string& user_name);

struct VoteOutcome {
  std::vector<std::int16_t> counts;  // choice_count counts after the vote
  VoterRecords voters;               // every record, the new one last, read from the voter file
  bool recorded = false;             // false: the name was already recorded
  // A fault after the vote was committed (its journal left, a report not
  // written); the vote stands all the same. Empty when there was none.
  std::string fault_after_commit;
};

// Adds the vote to the tally file and appends the voter's record, all under the
// poll's lock; the voter check is made again under it, and when the name is
// already there nothing is written. After a recorded vote, while_locked runs
// with the outcome, still under the lock, so the reports it writes match the
// files. A vote is stored whole or not at all, whenever the process dies: a
// rollback journal (vote_journal.h) holds what the vote overwrites until both
// files are flushed, and a journal left by a dead run is rolled back first.
// The vote is committed once its record is flushed. Any file error before
// that is a DoorFailure naming the file, thrown once the vote is undone (both
// files put back and flushed, the journal removed): nothing of the vote stays.
// When even that fails, the journal stays marked for the next run to undo the
// vote, and the failure says so. A fault after the commit, or a DoorFailure
// from while_locked, is returned in fault_after_commit. A wait the waiter
// gives up is a DoorFailure with nothing written. choice is 1 to
// choice_count.
VoteOutcome RecordVote(LockWaiter& waiter, const std::string& base_name, const std::string& user_name,
                       const std::string& date_mm_dd_yyyy, int choice, int choice_count,
                       const std::function<void(const VoteOutcome&)>& while_locked = {});
// The same with work in place of while_locked: it goes through the records in
// the check's pass under the lock (vote_work.h), then runs as while_locked.
VoteOutcome RecordVote(LockWaiter& waiter, const std::string& base_name, const std::string& user_name,
                       const std::string& date_mm_dd_yyyy, int choice, int choice_count, LockedVoteWork& work);

struct WriteInOutcome {
  VoteOutcome outcome;               // as RecordVote's, with the counts of every choice; recorded false when
                                     // the name was already there or the poll was full
  int choice = 0;                    // the choice voted for: one the answer matched, or the answer's own
  bool added = false;                // the answer became a new choice
  bool full = false;                 // the poll had no room for another choice: nothing was written
  std::vector<AddedAnswer> answers;  // the poll's added answers, as read under the lock
};

// A vote for the caller's own answer, under the poll's lock: the answer file
// is read again; an answer the same as a choice (configured_texts, then the
// added ones) is a vote for that choice; else, while the poll has room for
// another choice, the answer is appended to the answer file and the vote for
// its number recorded, both in one journaled step (vote_journal.h); else
// the poll is full and nothing is written. Faults are as for RecordVote.
WriteInOutcome RecordWriteIn(LockWaiter& waiter, const std::string& base_name, const std::string& user_name,
                             const std::string& date_mm_dd_yyyy, const std::string& answer,
                             const std::vector<std::string>& configured_texts,
                             const std::function<void(const WriteInOutcome&)>& while_locked = {});
// The same with work, told the answers before its pass; its Stored has the
// vote's outcome, the rest of the write-in's comes back from the call.
WriteInOutcome RecordWriteIn(LockWaiter& waiter, const std::string& base_name, const std::string& user_name,
                             const std::string& date_mm_dd_yyyy, const std::string& answer,
                             const std::vector<std::string>& configured_texts, LockedVoteWork& work);

// The first choice_count counts, for a caller that holds the poll's lock.
std::vector<std::int16_t> ReadTallyHeld(const std::string& base_name, int choice_count);

// The caller's vote replaced by choice, under the poll's lock: the old
// choice's count down by one, the new one's up by one, and the caller's first
// record rewritten in place with the new choice and date_mm_dd_yyyy, in one
// step under a journal of its own (vote_journal.h), so a crash leaves the old
// vote or the new one. The same choice again writes nothing and runs no
// while_locked. A caller no longer recorded (the poll was started afresh)
// gets a new vote as RecordVote gives it.
// A fault before the journal's removal puts the old vote back and is thrown;
// one from while_locked is returned in fault_after_commit, as for RecordVote.
VoteOutcome ChangeVote(LockWaiter& waiter, const std::string& base_name, const std::string& user_name,
                       const std::string& date_mm_dd_yyyy, int choice, int choice_count,
                       const std::function<void(const VoteOutcome&)>& while_locked = {});
// The same with work (as for RecordVote); the same choice again finishes no work.
VoteOutcome ChangeVote(LockWaiter& waiter, const std::string& base_name, const std::string& user_name,
                       const std::string& date_mm_dd_yyyy, int choice, int choice_count, LockedVoteWork& work);

// A vote or change that failed where the door cannot know whether it stands
// (the next run decides by what reached the disk): the caller is told that
// the vote may not have been recorded.
class VoteMayStand : public DoorFailure {
 public:
  using DoorFailure::DoorFailure;
};

struct RecordedVote {
  bool voted = false;
  std::int16_t choice = 0;  // of the caller's first record, as stored
};

// The caller's vote, read under the poll's lock (nothing when the waiter gave
// the wait up). Like the voter check, it makes no file: a new poll has no voter.
std::optional<RecordedVote> FindRecordedVote(LockWaiter& waiter, const std::string& base_name,
                                             const std::string& user_name);

// A poll looked at and not entered (it has ended, or is above the caller's
// level): the counts and the caller's vote as they stand, read without any
// lock and without making or changing a file, so no other node's lock can
// hold the caller. A vote another node is recording at that moment may show
// in the counts before its record, for this look alone.
struct PollGlance {
  std::vector<std::int16_t> counts;
  RecordedVote vote;
};
PollGlance GlanceAtPoll(const std::string& base_name, const std::string& user_name, int choice_count);

// The counts and records as they stand, for rebuilding the reports: under the
// poll's lock, after a dead run's vote is rolled back; while_locked runs with
// them, still under the lock. False when the waiter gave the wait up and
// nothing was read.
bool ReadPollUnderLock(LockWaiter& waiter, const std::string& base_name, int choice_count,
                       const std::function<void(const VoteOutcome&)>& while_locked);

}  // namespace pollwick
