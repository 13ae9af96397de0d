// Whether a caller has voted, and how: the voter check a run starts with, and
// the caller's recorded choice, read under the poll's lock.
#include "booth/store/vote_store.h"

#include <memory>

#include "booth/store/poll_damage.h"
#include "booth/store/store_steps.h"
#include "booth/store/voter_lookup.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"

namespace pollwick {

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

void NoteDamage(const std::string& base_name, LockWaiter& waiter) {
  for (const std::string& damage : FindPollDamage(base_name)) waiter.NoteForSysop(damage);
}

// The damage noted and the caller looked for in one pass over the voter file.
VoterCheck NoteDamageAndCheckVoter(const std::string& base_name, const std::string& user_name, LockWaiter& waiter) {
  const PollDamageAndVoter look = FindPollDamageAndVoter(base_name, user_name);
  for (const std::string& damage : look.damage) waiter.NoteForSysop(damage);
  return look.has_voted ? VoterCheck::kHasVoted : VoterCheck::kMayVote;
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
  return NoteDamageAndCheckVoter(base_name, user_name, waiter);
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

}  // namespace pollwick
