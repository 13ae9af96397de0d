// Voter file and tally file of a poll, read and written under the poll's lock
// (poll_lock.h) so that several nodes can vote in the same poll at once.
#include "booth/vote_store.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "booth/little_endian.h"
#include "booth/poll_lock.h"
#include "booth/vote_journal.h"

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

// The index of the first record of user_name. Compares each name field where
// it lies in the blocks read, without building a record.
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

bool RecordsHoldName(const VoterRecords& records, const std::string& user_name) {
  return FirstRecordOf(records, user_name).has_value();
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

// What the vote will overwrite in both files, and the record it adds.
VoteJournal JournalVote(const PlatformFile& tally_file, bool tally_existed, const PlatformFile& voter_file,
                        int choice_count, std::string new_record) {
  VoteJournal journal;
  journal.tally_existed = tally_existed;
  journal.tally_length = tally_file.Size();
  journal.tally_before = tally_file.ReadAt(0, TallySize(choice_count));
  journal.voter_length = voter_file.Size();
  journal.record_offset = NextRecordOffset(journal.voter_length);
  if (journal.record_offset < journal.voter_length) {
    journal.voter_before = voter_file.ReadAt(journal.record_offset,
                                             static_cast<std::size_t>(journal.voter_length - journal.record_offset));
  }
  journal.new_record = std::move(new_record);
  return journal;
}

// The counts with one vote moved from old_choice (when it is one of the
// choices and has a vote to give; 0 for a new vote) to choice.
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

// Writes the counts, then the record, once the journal that undoes them is on
// disk, and drops the journal. Counts past choice_count stay as they are: the
// file is never shortened. The count is flushed before the record is
// written, so a whole new record on disk means the whole vote is.
void WriteUnderJournal(const std::string& base_name, const PlatformFile& tally_file, std::string_view tally,
                       const PlatformFile& voter_file, std::int64_t record_offset, std::string_view record,
                       const std::function<void()>& roll_back) {
  try {
    tally_file.WriteAt(0, tally);
    tally_file.Sync();
    voter_file.WriteAt(record_offset, record);
    voter_file.Sync();
  } catch (const DoorFailure&) {
    // A count without its record would let the caller vote again and be
    // counted twice (or, for a change, count the caller twice or not at
    // all). When even the rollback fails, the journal stays for the next run
    // to finish it.
    try {
      roll_back();
    } catch (const DoorFailure&) {}
    throw;
  }
  RemoveVoteJournal(base_name);
}

// Nothing of the poll yet: no voter, and no other node at work (its lock
// file would be there), so nothing is made before the later checks pass.
bool IsNewPoll(const std::string& base_name) {
  return !FindPath(LockFileName(base_name)).exists && !FindPath(VoterFileName(base_name)).exists &&
         !FindPath(JournalFileName(base_name)).exists;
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

VoterCheck CheckVoter(const std::string& base_name, const std::string& user_name) {
  if (IsNewPoll(base_name)) return VoterCheck::kMayVote;
  const PollLock lock(base_name, PlatformFile::LockWait::kUntilSignal);
  if (!lock.Held()) return VoterCheck::kInterrupted;
  return HasVoted(base_name, user_name) ? VoterCheck::kHasVoted : VoterCheck::kMayVote;
}

bool UnlessRecordedMeanwhile(const std::string& base_name, const std::string& user_name,
                             const std::function<void()>& go_on) {
  // The caller has chosen: the wait goes on through signals.
  const PollLock lock(base_name, PlatformFile::LockWait::kThroughSignals);
  if (HasVoted(base_name, user_name)) return false;
  go_on();
  return true;
}

std::vector<std::int16_t> ReadTally(const std::string& base_name, int choice_count) {
  const PollLock lock(base_name, PlatformFile::LockWait::kThroughSignals);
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

// RecordVote once the lock is held.
VoteOutcome RecordVoteLocked(const std::string& base_name, const std::string& user_name,
                             const std::string& date_mm_dd_yyyy, int choice, int choice_count,
                             const std::function<void(const VoteOutcome&)>& while_locked) {
  // Shared with the outcome, which reads its records from it.
  const auto voter_file = std::make_shared<const PlatformFile>("voter file", ResolvePath(VoterFileName(base_name)),
                                                               PlatformFile::Mode::kReadWriteCreating);
  const VoterRecords voters = RecordsOf(voter_file);
  const std::string tally_path = ResolvePath(TallyFileName(base_name));
  // Another node may have recorded this caller since the first check; then the
  // poll is left exactly as it is.
  if (RecordsHoldName(voters, user_name)) {
    const PlatformFile tally_file("tally file", tally_path, PlatformFile::Mode::kReadIfPresent);
    return VoteOutcome{ReadCounts(tally_file, choice_count), voters, false};
  }

  const bool tally_existed = WrittenFileExists("tally file", tally_path);
  const PlatformFile tally_file("tally file", tally_path, PlatformFile::Mode::kReadWriteCreating);
  const VoteJournal journal =
      JournalVote(tally_file, tally_existed, *voter_file, choice_count,
                  EncodeVoterRecord(MakeVoterRecord(user_name, date_mm_dd_yyyy, static_cast<std::int16_t>(choice))));
  VoteOutcome outcome;
  outcome.counts = MoveVote(journal.tally_before, 0, choice, choice_count);
  WriteVoteJournal(base_name, journal);
  WriteUnderJournal(base_name, tally_file, EncodeCounts(outcome.counts), *voter_file, journal.record_offset,
                    journal.new_record, [&] { RollBackVote(base_name, journal); });

  // The new record lies right after the records counted before it.
  outcome.voters = VoterRecords(voter_file, static_cast<std::int64_t>(voters.size()) + 1);
  outcome.recorded = true;
  if (while_locked) while_locked(outcome);
  return outcome;
}

}  // namespace

VoteOutcome RecordVote(const std::string& base_name, const std::string& user_name, const std::string& date_mm_dd_yyyy,
                       int choice, int choice_count, const std::function<void(const VoteOutcome&)>& while_locked) {
  CheckChoice("RecordVote", choice, choice_count);
  // The caller has been thanked: the wait goes on through signals.
  const PollLock lock(base_name, PlatformFile::LockWait::kThroughSignals);
  return RecordVoteLocked(base_name, user_name, date_mm_dd_yyyy, choice, choice_count, while_locked);
}

VoteOutcome ChangeVote(const std::string& base_name, const std::string& user_name, const std::string& date_mm_dd_yyyy,
                       int choice, int choice_count, const std::function<void(const VoteOutcome&)>& while_locked) {
  CheckChoice("ChangeVote", choice, choice_count);
  const PollLock lock(base_name, PlatformFile::LockWait::kThroughSignals);
  const auto voter_file = std::make_shared<const PlatformFile>("voter file", ResolvePath(VoterFileName(base_name)),
                                                               PlatformFile::Mode::kReadWriteCreating);
  const VoterRecords voters = RecordsOf(voter_file);
  const std::optional<std::int64_t> index = FirstRecordOf(voters, user_name);
  if (!index) return RecordVoteLocked(base_name, user_name, date_mm_dd_yyyy, choice, choice_count, while_locked);

  const std::string tally_path = ResolvePath(TallyFileName(base_name));
  const PlatformFile tally_file("tally file", tally_path, PlatformFile::Mode::kReadWriteCreating);
  ChangeJournal journal;
  journal.record_offset = *index * kVoterRecordSize;
  journal.old_record = voter_file->ReadAt(journal.record_offset, kVoterRecordSize);
  const int old_choice = DecodeVoterRecord(journal.old_record).choice;
  VoteOutcome outcome{ReadCounts(tally_file, choice_count), voters, true};
  if (old_choice == choice) return outcome;

  journal.tally_length = tally_file.Size();
  journal.tally_before = tally_file.ReadAt(0, TallySize(choice_count));
  journal.new_record =
      EncodeVoterRecord(MakeVoterRecord(user_name, date_mm_dd_yyyy, static_cast<std::int16_t>(choice)));
  outcome.counts = MoveVote(journal.tally_before, old_choice, choice, choice_count);
  WriteChangeJournal(base_name, journal);
  WriteUnderJournal(base_name, tally_file, EncodeCounts(outcome.counts), *voter_file, journal.record_offset,
                    journal.new_record, [&] { RollBackChange(base_name, journal); });
  if (while_locked) while_locked(outcome);
  return outcome;
}

std::optional<RecordedVote> FindRecordedVote(const std::string& base_name, const std::string& user_name) {
  if (IsNewPoll(base_name)) return RecordedVote{};
  const PollLock lock(base_name, PlatformFile::LockWait::kUntilSignal);
  if (!lock.Held()) return std::nullopt;
  const auto voter_file = std::make_shared<const PlatformFile>("voter file", ResolvePath(VoterFileName(base_name)),
                                                               PlatformFile::Mode::kReadIfPresent);
  if (!voter_file->IsOpen()) return RecordedVote{};
  const VoterRecords voters = RecordsOf(voter_file);
  const std::optional<std::int64_t> index = FirstRecordOf(voters, user_name);
  if (!index) return RecordedVote{};
  return RecordedVote{true, voters[static_cast<std::size_t>(*index)].choice};
}

bool ReadPollUnderLock(const std::string& base_name, int choice_count,
                       const std::function<void(const VoteOutcome&)>& while_locked) {
  const PollLock lock(base_name, PlatformFile::LockWait::kUntilSignal);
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
