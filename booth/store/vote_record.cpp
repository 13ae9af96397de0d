// A new vote recorded whole or not at all: the rollback journal first, then
// the count, then the record, whose flush is the commit.
#include "booth/store/vote_store.h"

#include <memory>
#include <utility>

#include "booth/store/store_steps.h"
#include "booth/store/tally_counts.h"
#include "booth/store/vote_journal.h"
#include "booth/store/voter_lookup.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"

namespace pollwick {

namespace {

// What the vote will overwrite in both files, and the record it adds. A
// missing tally file is not made before the journal is on disk.
VoteJournal JournalVote(const std::string& tally_path, const PlatformFile& voter_file, int choice_count,
                        std::string new_record) {
  VoteJournal journal;
  const PlatformFile tally_file("tally file", tally_path, PlatformFile::Mode::kReadIfPresent);
  journal.tally_existed = WrittenFileExists("tally file", tally_path);
  journal.tally_length = tally_file.IsOpen() ? tally_file.Size() : 0;
  journal.tally_before = tally_file.IsOpen() ? tally_file.ReadAt(0, TallySize(choice_count)) : std::string();
  journal.voter_length = voter_file.Size();
  journal.record_offset = NextRecordOffset(journal.voter_length);
  if (journal.record_offset < journal.voter_length) {
    journal.voter_before = voter_file.ReadAt(journal.record_offset,
                                             static_cast<std::size_t>(journal.voter_length - journal.record_offset));
  }
  journal.new_record = std::move(new_record);
  return journal;
}

// A vote that failed before its commit is undone at once, so the caller can
// be told it was not recorded. When the undoing fails too, the journal stays
// for the next run, marked so that a record read back from the cache of a
// failing disk does not pass for a committed vote; when even the mark fails,
// no one can say whether the next run keeps the vote.
[[noreturn]] void UndoFailedVote(const std::string& base_name, const VoteJournal& journal, const DoorFailure& failure) {
  const std::string journal_name = ResolvePath(JournalFileName(base_name));
  try {
    UndoVote(base_name, journal);
  } catch (const DoorFailure& undo) {
    const std::string not_put_back = std::string(failure.what()) + "; the poll could not be put back (" + undo.what();
    try {
      MarkVoteRefused(base_name, journal);
    } catch (const DoorFailure& mark) {
      throw VoteMayStand(not_put_back + "), nor its journal marked (" + mark.what() + "): " + journal_name +
                         " stays, and the next run keeps the vote if its record reached the disk, else undoes it");
    }
    throw DoorFailure(not_put_back + "): " + journal_name + " stays, marked for the next run to undo the vote");
  }
  try {
    RemoveVoteJournal(base_name);
  } catch (const DoorFailure& remove) {
    throw DoorFailure(std::string(failure.what()) + "; the poll was put back, but its journal was not removed (" +
                      remove.what() + "): the next run finds the vote undone and removes " + journal_name);
  }
  throw failure;
}

// Writes the new counts and the new record under the journal. The count is
// flushed before the record is written, so a whole record on disk means the
// whole vote is: the flush of the record is the commit.
void CommitVote(const std::string& base_name, const VoteJournal& journal, const std::string& tally_path,
                std::string_view tally, const PlatformFile& voter_file) {
  try {
    WriteVoteJournal(base_name, journal);
  } catch (const DoorFailure&) {
    // Nothing is changed yet but the voter file a new poll's vote made.
    if (journal.voter_created) {
      try {
        DeleteWrittenFile("voter file", ResolvePath(VoterFileName(base_name)));
      } catch (const DoorFailure&) {}
    }
    throw;
  }
  try {
    // Counts past choice_count stay as they are: the file is never shortened.
    const PlatformFile tally_file("tally file", tally_path, PlatformFile::Mode::kReadWriteCreating);
    tally_file.WriteAt(0, tally);
    tally_file.Sync();
    // A new tally file's name must be on disk before the vote it counts is.
    if (!journal.tally_existed) SyncDirectoryOf(tally_path);
    voter_file.WriteAt(journal.record_offset, journal.new_record);
    // After a failed flush the record may read back from the cache and still
    // never reach the disk: the vote is undone, not kept.
    voter_file.Sync();
  } catch (const DoorFailure& failure) {
    UndoFailedVote(base_name, journal, failure);
  }
}

}  // namespace

VoteOutcome RecordVoteLocked(const std::string& base_name, const std::string& user_name,
                             const std::string& date_mm_dd_yyyy, int choice, int choice_count, LockedVoteWork& work,
                             std::optional<WriteInJournal> answer, VoterCheckMade check) {
  // Shared with the outcome, which reads its records from it. A new poll's
  // first vote makes it; the journal says so, for undoing the vote.
  const std::string voter_path = ResolvePath(VoterFileName(base_name));
  const bool voter_existed = WrittenFileExists("voter file", voter_path);
  const auto voter_file =
      std::make_shared<const PlatformFile>("voter file", voter_path, PlatformFile::Mode::kReadWriteCreating);
  const VoterRecords voters = RecordsOf(voter_file);
  const std::string tally_path = ResolvePath(TallyFileName(base_name));
  if (check == VoterCheckMade::kNotYet) work.Begin();
  // Another node may have recorded this caller since the first check; then the
  // poll is left exactly as it is.
  if (check == VoterCheckMade::kNotYet && NameRecordedShowingWork(voters, user_name, work)) {
    const PlatformFile tally_file("tally file", tally_path, PlatformFile::Mode::kReadIfPresent);
    return VoteOutcome{ReadCounts(tally_file, choice_count), voters, false, {}};
  }

  VoteJournal journal =
      JournalVote(tally_path, *voter_file, choice_count,
                  EncodeVoterRecord(MakeVoterRecord(user_name, date_mm_dd_yyyy, static_cast<std::int16_t>(choice))));
  journal.voter_created = !voter_existed;
  VoteOutcome outcome;
  outcome.counts = MoveVote(journal.tally_before, 0, choice, choice_count);
  if (answer) {
    answer->vote = journal;
    CommitWriteIn(base_name, *answer, tally_path, EncodeCounts(outcome.counts), *voter_file);
  } else {
    CommitVote(base_name, journal, tally_path, EncodeCounts(outcome.counts), *voter_file);
  }

  // The vote is committed: what fails from here on leaves it standing. A
  // journal left behind is removed by the next run, which finds its record.
  outcome.voters = VoterRecords(voter_file, static_cast<std::int64_t>(voters.size()) + 1);
  outcome.recorded = true;
  try {
    RemoveVoteJournal(base_name);
  } catch (const DoorFailure& failure) {
    outcome.fault_after_commit = std::string("its journal was not removed (") + failure.what() +
                                 "): the next run finds the vote's record and removes it";
  }
  RunWhileLocked(outcome, work);
  return outcome;
}

VoteOutcome RecordVote(LockWaiter& waiter, const std::string& base_name, const std::string& user_name,
                       const std::string& date_mm_dd_yyyy, int choice, int choice_count, LockedVoteWork& work) {
  CheckChoice("RecordVote", choice, choice_count);
  const PollLock lock(base_name, waiter);
  RequireLock(lock);
  return RecordVoteLocked(base_name, user_name, date_mm_dd_yyyy, choice, choice_count, work);
}

VoteOutcome RecordVote(LockWaiter& waiter, const std::string& base_name, const std::string& user_name,
                       const std::string& date_mm_dd_yyyy, int choice, int choice_count,
                       const std::function<void(const VoteOutcome&)>& while_locked) {
  AfterTheVote work(while_locked);
  return RecordVote(waiter, base_name, user_name, date_mm_dd_yyyy, choice, choice_count, work);
}

}  // namespace pollwick
