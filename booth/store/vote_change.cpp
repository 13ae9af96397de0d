// A caller's vote replaced by another choice in one step under a journal of
// its own, so a crash leaves the old vote or the new one.
#include "booth/store/vote_store.h"

#include <memory>
#include <optional>
#include <string_view>

#include "booth/store/store_steps.h"
#include "booth/store/tally_counts.h"
#include "booth/store/vote_journal.h"
#include "booth/store/voter_lookup.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"

namespace pollwick {

namespace {

// Writes the new counts and the caller's rewritten record under the change's
// journal, then removes the journal: a change found with its journal is
// always undone, so the removal (on disk, its directory flushed) is the
// commit. Anything that fails before it puts the old vote back.
void CommitChange(const std::string& base_name, const ChangeJournal& journal, const PlatformFile& tally_file,
                  std::string_view tally, const PlatformFile& voter_file) {
  WriteChangeJournal(base_name, journal);
  const std::string journal_path = ResolvePath(JournalFileName(base_name));
  try {
    tally_file.WriteAt(0, tally);
    tally_file.Sync();
    voter_file.WriteAt(journal.record_offset, journal.new_record);
    voter_file.Sync();
    RemoveVoteJournal(base_name);
  } catch (const DoorFailure& failure) {
    try {
      UndoChange(base_name, journal);
    } catch (const DoorFailure& undo) {
      throw DoorFailure(std::string(failure.what()) + "; the poll could not be put back (" + undo.what() +
                        "): " + journal_path + " stays for the next run to put the old vote back");
    }
    try {
      RemoveVoteJournal(base_name);
    } catch (const DoorFailure& remove) {
      throw DoorFailure(std::string(failure.what()) + "; the old vote was put back, but its journal was not removed (" +
                        remove.what() + "): the next run removes " + journal_path);
    }
    throw;
  }
  try {
    SyncDirectoryOf(journal_path);
  } catch (const DoorFailure& failure) {
    // The journal is gone, but the disk may not have its going: a power
    // loss now would bring it back, and the change would be undone.
    throw VoteMayStand(
        std::string("the change was written and its journal removed, but the removal was not flushed (") +
        failure.what() +
        "): the next run keeps the new vote, unless a power loss brings the journal back first; then "
        "it puts the old vote back");
  }
}

// The caller's first record, found in one pass that shows work the records
// as the change leaves them: that record in its new form. When it already
// holds choice nothing changes, and the pass ends there.
std::optional<std::int64_t> FirstRecordShowingChange(const VoterRecords& voters, const std::string& user_name,
                                                     int choice, std::string_view new_record, LockedVoteWork& work) {
  std::optional<std::int64_t> index;
  std::int64_t block_start = 0;
  std::string changed;
  voters.VisitBlocksFrom(0, [&](std::string_view block) {
    std::string_view shown = block;
    for (std::size_t at = 0; !index && at < block.size(); at += kVoterRecordSize) {
      const std::string_view record = block.substr(at, kVoterRecordSize);
      if (!RecordHoldsName(record, user_name)) continue;
      index = block_start + static_cast<std::int64_t>(at / kVoterRecordSize);
      if (RecordChoice(record) == choice) return false;
      changed.assign(block);
      changed.replace(at, kVoterRecordSize, new_record);
      shown = changed;
    }
    block_start += static_cast<std::int64_t>(block.size() / kVoterRecordSize);
    work.Records(shown);
    return true;
  });
  return index;
}

}  // namespace

VoteOutcome ChangeVote(LockWaiter& waiter, const std::string& base_name, const std::string& user_name,
                       const std::string& date_mm_dd_yyyy, int choice, int choice_count, LockedVoteWork& work) {
  CheckChoice("ChangeVote", choice, choice_count);
  const PollLock lock(base_name, waiter);
  RequireLock(lock);
  const auto voter_file = std::make_shared<const PlatformFile>("voter file", ResolvePath(VoterFileName(base_name)),
                                                               PlatformFile::Mode::kReadIfPresent);
  const VoterRecords voters = voter_file->IsOpen() ? RecordsOf(voter_file) : VoterRecords();
  const std::string new_record =
      EncodeVoterRecord(MakeVoterRecord(user_name, date_mm_dd_yyyy, static_cast<std::int16_t>(choice)));
  work.Begin();
  const std::optional<std::int64_t> index = FirstRecordShowingChange(voters, user_name, choice, new_record, work);
  if (!index) {
    return RecordVoteLocked(base_name, user_name, date_mm_dd_yyyy, choice, choice_count, work, std::nullopt,
                            VoterCheckMade::kNameNotFound);
  }

  const PlatformFile voter_writer("voter file", ResolvePath(VoterFileName(base_name)), PlatformFile::Mode::kReadWrite);
  const PlatformFile tally_file("tally file", ResolvePath(TallyFileName(base_name)),
                                PlatformFile::Mode::kReadWriteCreating);
  ChangeJournal journal;
  journal.record_offset = *index * kVoterRecordSize;
  journal.old_record = voter_writer.ReadAt(journal.record_offset, kVoterRecordSize);
  const int old_choice = DecodeVoterRecord(journal.old_record).choice;
  VoteOutcome outcome{ReadCounts(tally_file, choice_count), voters, true, {}};
  if (old_choice == choice) return outcome;

  journal.tally_length = tally_file.Size();
  journal.tally_before = tally_file.ReadAt(0, TallySize(choice_count));
  journal.voter_length = voter_writer.Size();
  journal.new_record = new_record;
  outcome.counts = MoveVote(journal.tally_before, old_choice, choice, choice_count);
  CommitChange(base_name, journal, tally_file, EncodeCounts(outcome.counts), voter_writer);
  RunWhileLocked(outcome, work);
  return outcome;
}

VoteOutcome ChangeVote(LockWaiter& waiter, const std::string& base_name, const std::string& user_name,
                       const std::string& date_mm_dd_yyyy, int choice, int choice_count,
                       const std::function<void(const VoteOutcome&)>& while_locked) {
  AfterTheVote work(while_locked);
  return ChangeVote(waiter, base_name, user_name, date_mm_dd_yyyy, choice, choice_count, work);
}

}  // namespace pollwick
