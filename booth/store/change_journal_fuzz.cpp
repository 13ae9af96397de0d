// Fuzz target for the recovery of a changed vote: the input gives the voter
// file's bytes (whole records, or a cut last one), the tally file's, the
// number of choices, which stored voter changes and to what, where the change
// dies and what became of its journal. In a private directory the change is
// first made whole, to know the poll after it; then made again from the same
// files and ended at one of its file changes as if the process died there.
// The journal it leaves may then have its kind byte set to any value, or,
// when neither file had changed yet, be cut short. The next look at the poll
// (which rolls back under the lock) must leave it exactly as before the
// change or exactly as after it: the old vote or the new one whole, the voter
// file's length with it, no journal left. A journal found with either file
// changed always brings the old vote back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "booth/store/poll_lock.h"
#include "booth/store/vote_journal.h"
#include "booth/store/vote_store.h"
#include "booth/store/voter_records.h"
#include "platform/base/fatal_error.h"
#include "platform/files/file_change_hook.h"
#include "tests/support/fuzz_dir.h"
#include "tests/support/fuzz_require.h"
#include "tests/support/fuzz_store_run.h"

namespace pollwick {
namespace {

// A run without a caller: the lock is waited for in the kernel.
LockWaitUntilSignal no_caller;

constexpr char kDate[] = "12-24-2026";

using fuzz_support::Require;
using test_support::ReadBytes;

using fuzz_support::CountFileChanges;
using fuzz_support::KilledAtFileChange;
using fuzz_support::PollFiles;
using fuzz_support::PutPoll;
using fuzz_support::ReadPoll;
using fuzz_support::StoredName;

}  // namespace
}  // namespace pollwick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pollwick;
  const auto& dir = fuzz_support::FuzzDir::Get();
  dir.Clear();
  FuzzedDataProvider input(data, size);
  const int choice_count = input.ConsumeIntegralInRange(1, 10);
  const int choice = input.ConsumeIntegralInRange(1, choice_count);
  const bool tally_exists = input.ConsumeBool();
  const auto changer_pick = input.ConsumeIntegral<std::uint8_t>();
  const auto kill_pick = input.ConsumeIntegral<std::uint8_t>();
  const int journal_fate = input.ConsumeIntegralInRange(0, 2);  // as left, kind byte set, cut short
  const auto kind_byte = input.ConsumeIntegral<std::uint8_t>();
  const auto cut_pick = input.ConsumeIntegral<std::uint16_t>();
  const std::string voters = input.ConsumeRandomLengthString(6 * kVoterRecordSize + 51);
  const std::string tally = input.ConsumeRemainingBytesAsString();

  // The changer is a voter the file holds, perhaps in a cut last record; the
  // change rewrites the first record of that name.
  const std::int64_t counted = VoterRecordCount(static_cast<std::int64_t>(voters.size()));
  if (counted == 0) return 0;
  const std::string name = StoredName(voters, changer_pick % counted);
  if (name.empty() || name.back() == ' ' || name.find('\0') != std::string::npos) return 0;

  const std::string base = dir.PathOf("poll");
  dir.Write("poll.log", voters);
  if (tally_exists) dir.Write("poll.tab", tally);
  const PollFiles before = ReadPoll(dir);

  // The change made whole, counting its file changes.
  int changes = 0;
  try {
    changes = CountFileChanges([&] { ChangeVote(no_caller, base, name, kDate, choice, choice_count); });
  } catch (const DoorFailure&) {
    return 0;  // the files cannot take it (a tally the size of a choice past its end, say)
  }
  Require(!std::filesystem::exists(dir.PathOf("poll.jnl")));
  const PollFiles after = ReadPoll(dir);
  if (changes == 0) {
    Require(after == before);  // the same choice again writes nothing
    return 0;
  }

  // The same change from the same files, dying at one of its file changes.
  PutPoll(dir, before);
  Require(KilledAtFileChange(1 + kill_pick % changes,
                             [&] { ChangeVote(no_caller, base, name, kDate, choice, choice_count); }));
  const bool journal_left = std::filesystem::exists(dir.PathOf("poll.jnl"));
  const bool files_changed = ReadPoll(dir) != before;
  if (journal_left && journal_fate != 0) {
    std::string left = ReadBytes(dir.PathOf("poll.jnl")).value_or("");
    if (journal_fate == 1 && left.size() > 3) {
      left[3] = static_cast<char>(kind_byte);
    } else if (journal_fate == 2 && !files_changed) {
      // A power loss while it was written, before either file changed.
      left.resize(left.empty() ? 0 : cut_pick % left.size());
    }
    dir.Write("poll.jnl", left);
  }

  const std::optional<RecordedVote> vote = FindRecordedVote(no_caller, base, name);
  const PollFiles recovered = ReadPoll(dir);
  Require(recovered == before || recovered == after);
  if (journal_left && files_changed) Require(recovered == before);
  Require(!std::filesystem::exists(dir.PathOf("poll.jnl")));
  Require(vote.has_value() && vote->voted);
  return 0;
}
