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

#include "booth/poll_files.h"
#include "booth/voter_records.h"

namespace pollwick {

// Counts are 16-bit on disk; a count at the top stays there.
inline constexpr std::int16_t kMaxCount = 32767;

// Where the next record goes: right after the records the voter check counts,
// so reading and appending always agree on a damaged file.
std::int64_t NextRecordOffset(std::int64_t file_length);

// True when user_name (compared byte for byte with the stored name less its
// trailing blanks) is in the voter file. A missing voter file holds no one.
bool HasVoted(const std::string& base_name, const std::string& user_name);

// True when the poll's voter file holds a record: faults that stop a new poll
// only warn in one whose stored votes must stay countable.
bool PollHasRecords(const std::string& base_name);

// The first choice_count counts of the tally file, read under the poll's lock
// so that a vote being recorded on another node is seen whole or not at all,
// and after a vote a dead run left half-recorded is rolled back.
// A missing tally file, and counts past its end, read as 0.
std::vector<std::int16_t> ReadTally(const std::string& base_name, int choice_count);
enum class VoterCheck {
  kMayVote,
  kHasVoted,
  kInterrupted,  // an ending signal came while waiting for the poll's lock
};

// The voter check a run starts with: under the poll's lock (a wait that an
// ending signal cuts short), a vote left half-recorded by a dead run is rolled
// back first, then HasVoted. A poll without a lock, voter or journal file has
// no voter yet: then nothing is opened, so a check that fails later leaves no file.
VoterCheck CheckVoter(const std::string& base_name, const std::string& user_name);

// Once the caller has chosen: under the poll's lock, held until go_on is done,
// the name is looked for again, as another node may have recorded it since
// the voter check. False (and go_on never runs) when it is there; otherwise
// go_on thanks the caller and records the vote with RecordVote, whose own
// taking of the lock is granted at once (the lock is this process's), so no
// other node can record the name in between.
bool UnlessRecordedMeanwhile(const std::string& base_name, const std::string& user_name,
                             const std::function<void()>& go_on);

struct VoteOutcome {
  std::vector<std::int16_t> counts;  // choice_count counts after the vote
  VoterRecords voters;               // every record, the new one last, read from the voter file
  bool recorded = false;             // false: the name was already recorded
};

// Adds the vote to the tally file and appends the voter's record, all under the
// poll's lock; the voter check is made again under it, and when the name is
// already there nothing is written. After a recorded vote, while_locked runs
// with the outcome, still under the lock, so the reports it writes match the
// files. A vote is stored whole or not at all, whenever the process dies: a
// rollback journal (vote_journal.h) holds what the vote overwrites until both
// files are flushed, and a journal left by a dead run is rolled back first.
// When the vote cannot be written, the poll is put back at once. The lock
// wait goes on through signals: the caller has been thanked. choice is 1 to
// choice_count. Any file error is a DoorFailure naming the file.
VoteOutcome RecordVote(const std::string& base_name, const std::string& user_name, const std::string& date_mm_dd_yyyy,
                       int choice, int choice_count, const std::function<void(const VoteOutcome&)>& while_locked = {});

// The caller's vote replaced by choice, under the poll's lock: the old
// choice's count down by one, the new one's up by one, and the caller's first
// record rewritten in place with the new choice and date_mm_dd_yyyy, in one
// step under a journal of its own (vote_journal.h), so a crash leaves the old
// vote or the new one. The same choice again writes nothing and runs no
// while_locked. A caller no longer recorded (the poll was started afresh)
// gets a new vote as RecordVote gives it.
VoteOutcome ChangeVote(const std::string& base_name, const std::string& user_name, const std::string& date_mm_dd_yyyy,
                       int choice, int choice_count, const std::function<void(const VoteOutcome&)>& while_locked = {});

struct RecordedVote {
  bool voted = false;
  std::int16_t choice = 0;  // of the caller's first record, as stored
};

// The caller's vote, read under the poll's lock (a wait that an ending signal
// cuts short: then nothing). Like the voter check, it makes no file: a new
// poll has no voter.
std::optional<RecordedVote> FindRecordedVote(const std::string& base_name, const std::string& user_name);

// The counts and records as they stand, for rebuilding the reports: under the
// poll's lock (a wait an ending signal cuts short), after a dead run's vote is
// rolled back; while_locked runs with them, still under the lock. False when
// a signal ended the wait and nothing was read.
bool ReadPollUnderLock(const std::string& base_name, int choice_count,
                       const std::function<void(const VoteOutcome&)>& while_locked);

}  // namespace pollwick
