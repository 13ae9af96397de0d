// Voter file and tally file of a poll, read and written under the poll's lock
// (poll_lock.h) so that several nodes can vote in the same poll at once.
#include "booth/store/vote_store.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "booth/store/little_endian.h"
#include "booth/store/poll_damage.h"
#include "booth/store/poll_lock.h"
#include "booth/store/vote_journal.h"

#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"

namespace pollwick {

namespace {

// The 40-byte name field less its trailing blanks equals user_name.
bool FieldHoldsName(std::string_view field, std::string_view user_name) {
  if (user_name.size() > field.size() || field.compare(0, user_name.size(), user_name) != 0) return false;
  if (!user_name.empty() && user_name.back() == ' ') return false;  // the stored name has none at its end
  return field.find_first_not_of(' ', user_name.size()) == std::string_view::npos;
}

// Compares each name field where it lies in the blocks read, without
// building a record.
bool RecordsHoldName(const VoterRecords& records, const std::string& user_name) {
  bool found = false;
  records.ForEachBlock([&](std::string_view block) {
    for (std::size_t at = 0; !found && at < block.size(); at += kVoterRecordSize) {
      found = FieldHoldsName(RecordName(block.substr(at, kVoterRecordSize)), user_name);
    }
  });
  return found;
}

// The index of the caller's first record.
std::optional<std::int64_t> FirstRecordOf(const VoterRecords& records, const std::string& user_name) {
  std::optional<std::int64_t> found;
  std::int64_t index = 0;
  records.ForEachBlock([&](std::string_view block) {
    for (std::size_t at = 0; !found && at < block.size(); at += kVoterRecordSize, ++index) {
      if (FieldHoldsName(RecordName(block.substr(at, kVoterRecordSize)), user_name)) found = index;
    }
  });
  return found;
}

// The counted records of a voter file, read from it.
VoterRecords RecordsOf(const std::shared_ptr<const PlatformFile>& file) {
  return VoterRecords(file, VoterRecordCount(file->Size()));
}

std::size_t TallySize(int choice_count) { return static_cast<std::size_t>(choice_count) * kInt16Size; }

// The counts in the bytes read from the start of a tally file.
std::vector<std::int16_t> DecodeCounts(std::string data, int choice_count) {
  const std::size_t size = TallySize(choice_count);
  data.resize(size, '\0');  // counts beyond the end of the file start at 0
  std::vector<std::int16_t> counts;
  for (std::size_t at = 0; at < size; at += kInt16Size)
    counts.push_back(DecodeInt16(std::string_view(data).substr(at)));
  return counts;
}

// A missing tally file holds no counts yet.
std::vector<std::int16_t> ReadCounts(const PlatformFile& file, int choice_count) {
  return DecodeCounts(file.IsOpen() ? file.ReadAt(0, TallySize(choice_count)) : std::string(), choice_count);
}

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

// The counts after a vote for choice, and one less for old_choice when the
// vote replaces one (0: a new vote). A count never goes below 0, and an old
// choice outside the poll takes nothing away.
std::vector<std::int16_t> MoveVote(const std::string& tally_before, int old_choice, int choice, int choice_count) {
  std::vector<std::int16_t> counts = DecodeCounts(tally_before, choice_count);
  if (old_choice >= 1 && old_choice <= choice_count) {
    std::int16_t& old_count = counts[static_cast<std::size_t>(old_choice - 1)];
    if (old_count > 0) --old_count;
  }
  std::int16_t& count = counts[static_cast<std::size_t>(choice - 1)];
  if (count < kMaxCount) ++count;
  return counts;
}

std::string EncodeCounts(const std::vector<std::int16_t>& counts) {
  std::string tally;
  for (const std::int16_t count : counts) AppendInt16(tally, count);
  return tally;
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

bool PollHasRecords(const std::string& base_name) {
  return VoterRecordCount(RegularFileSize(ResolvePath(VoterFileName(base_name))).value_or(0)) > 0;
}

std::int64_t NextRecordOffset(std::int64_t file_length) { return VoterRecordCount(file_length) * kVoterRecordSize; }

bool HasVoted(const std::string& base_name, const std::string& user_name) {
  // Opened for reading only, so it works on a voter file the door may only
  // read; a missing one holds no voter and is not made here.
  const auto voters = std::make_shared<const PlatformFile>("voter file", ResolvePath(VoterFileName(base_name)),
                                                           PlatformFile::Mode::kReadIfPresent);
  return voters->IsOpen() && RecordsHoldName(RecordsOf(voters), user_name);
}

namespace {

// Nothing of the poll yet: no voter, and no other node at work (its lock
// file would be there), so nothing is made before the later checks pass.
bool NothingOfThePollYet(const std::string& base_name) {
  return !FindPath(LockFileName(base_name)).exists && !FindPath(VoterFileName(base_name)).exists &&
         !FindPath(JournalFileName(base_name)).exists;
}

void NoteDamage(const std::string& base_name, LockWaiter& waiter) {
  for (const std::string& damage : FindPollDamage(base_name)) waiter.NoteForSysop(damage);
}

// The lock for recording: nothing is written without it.
void RequireLock(const PollLock& lock) {
  if (!lock.Held()) throw DoorFailure("the wait for the poll's lock was given up; nothing was recorded");
}

}  // namespace

VoterCheck CheckVoter(LockWaiter& waiter, const std::string& base_name, const std::string& user_name) {
  if (NothingOfThePollYet(base_name)) {
    // A tally without any voter file is still worth a word.
    NoteDamage(base_name, waiter);
    return VoterCheck::kMayVote;
  }
  const PollLock lock(base_name, waiter);
  if (!lock.Held()) return VoterCheck::kInterrupted;
  NoteDamage(base_name, waiter);
  return HasVoted(base_name, user_name) ? VoterCheck::kHasVoted : VoterCheck::kMayVote;
}

std::optional<std::vector<std::int16_t>> ReadTally(LockWaiter& waiter, const std::string& base_name, int choice_count) {
  const PollLock lock(base_name, waiter);
  if (!lock.Held()) return std::nullopt;
  const PlatformFile tally_file("tally file", ResolvePath(TallyFileName(base_name)),
                                PlatformFile::Mode::kReadIfPresent);
  return ReadCounts(tally_file, choice_count);
}

namespace {

void CheckChoice(const char* what, int choice, int choice_count) {
  if (choice_count < 1 || choice_count > kMaxCount || choice < 1 || choice > choice_count) {
    throw std::invalid_argument(std::string(what) + ": choice " + std::to_string(choice) + " of " +
                                std::to_string(choice_count));
  }
}

// What fails once the vote stands is said in fault_after_commit: the caller
// is thanked, and the sysop told that the vote was recorded.
void RunWhileLocked(VoteOutcome& outcome, const std::function<void(const VoteOutcome&)>& while_locked) {
  if (!while_locked) return;
  try {
    while_locked(outcome);
  } catch (const DoorFailure& failure) {
    if (outcome.fault_after_commit.empty()) outcome.fault_after_commit = failure.what();
  }
}

// RecordVote once the lock is held.
VoteOutcome RecordVoteLocked(const std::string& base_name, const std::string& user_name,
                             const std::string& date_mm_dd_yyyy, int choice, int choice_count,
                             const std::function<void(const VoteOutcome&)>& while_locked) {
  // Shared with the outcome, which reads its records from it. A new poll's
  // first vote makes it; the journal says so, for undoing the vote.
  const std::string voter_path = ResolvePath(VoterFileName(base_name));
  const bool voter_existed = WrittenFileExists("voter file", voter_path);
  const auto voter_file =
      std::make_shared<const PlatformFile>("voter file", voter_path, PlatformFile::Mode::kReadWriteCreating);
  const VoterRecords voters = RecordsOf(voter_file);
  const std::string tally_path = ResolvePath(TallyFileName(base_name));
  // Another node may have recorded this caller since the first check; then the
  // poll is left exactly as it is.
  if (RecordsHoldName(voters, user_name)) {
    const PlatformFile tally_file("tally file", tally_path, PlatformFile::Mode::kReadIfPresent);
    return VoteOutcome{ReadCounts(tally_file, choice_count), voters, false, {}};
  }

  VoteJournal journal =
      JournalVote(tally_path, *voter_file, choice_count,
                  EncodeVoterRecord(MakeVoterRecord(user_name, date_mm_dd_yyyy, static_cast<std::int16_t>(choice))));
  journal.voter_created = !voter_existed;
  VoteOutcome outcome;
  outcome.counts = MoveVote(journal.tally_before, 0, choice, choice_count);
  CommitVote(base_name, journal, tally_path, EncodeCounts(outcome.counts), *voter_file);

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
  RunWhileLocked(outcome, while_locked);
  return outcome;
}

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

}  // namespace

VoteOutcome RecordVote(LockWaiter& waiter, const std::string& base_name, const std::string& user_name,
                       const std::string& date_mm_dd_yyyy, int choice, int choice_count,
                       const std::function<void(const VoteOutcome&)>& while_locked) {
  CheckChoice("RecordVote", choice, choice_count);
  const PollLock lock(base_name, waiter);
  RequireLock(lock);
  return RecordVoteLocked(base_name, user_name, date_mm_dd_yyyy, choice, choice_count, while_locked);
}

VoteOutcome ChangeVote(LockWaiter& waiter, const std::string& base_name, const std::string& user_name,
                       const std::string& date_mm_dd_yyyy, int choice, int choice_count,
                       const std::function<void(const VoteOutcome&)>& while_locked) {
  CheckChoice("ChangeVote", choice, choice_count);
  const PollLock lock(base_name, waiter);
  RequireLock(lock);
  const auto voter_file = std::make_shared<const PlatformFile>("voter file", ResolvePath(VoterFileName(base_name)),
                                                               PlatformFile::Mode::kReadIfPresent);
  const VoterRecords voters = voter_file->IsOpen() ? RecordsOf(voter_file) : VoterRecords();
  const std::optional<std::int64_t> index = FirstRecordOf(voters, user_name);
  if (!index) return RecordVoteLocked(base_name, user_name, date_mm_dd_yyyy, choice, choice_count, while_locked);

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
  journal.new_record =
      EncodeVoterRecord(MakeVoterRecord(user_name, date_mm_dd_yyyy, static_cast<std::int16_t>(choice)));
  outcome.counts = MoveVote(journal.tally_before, old_choice, choice, choice_count);
  CommitChange(base_name, journal, tally_file, EncodeCounts(outcome.counts), voter_writer);
  RunWhileLocked(outcome, while_locked);
  return outcome;
}

std::optional<RecordedVote> FindRecordedVote(LockWaiter& waiter, const std::string& base_name,
                                             const std::string& user_name) {
  if (NothingOfThePollYet(base_name)) return RecordedVote{};
  const PollLock lock(base_name, waiter);
  if (!lock.Held()) return std::nullopt;
  const auto voter_file = std::make_shared<const PlatformFile>("voter file", ResolvePath(VoterFileName(base_name)),
                                                               PlatformFile::Mode::kReadIfPresent);
  if (!voter_file->IsOpen()) return RecordedVote{};
  const VoterRecords voters = RecordsOf(voter_file);
  const std::optional<std::int64_t> index = FirstRecordOf(voters, user_name);
  if (!index) return RecordedVote{};
  return RecordedVote{true, voters[static_cast<std::size_t>(*index)].choice};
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
  while_locked(outcome);
  return true;
}

}  // namespace pollwick
