// Fuzz target for the vote store on damaged files: the input gives the voter
// file's and tally file's bytes (either may be missing), the number of
// choices, the choice and the caller's name (new, or one already stored), and
// what lies in the journal file: nothing, any bytes, or a whole journal of
// made-up fields. In a private directory it runs the voter check (which rolls
// back a journal first) and a recording, then checks the rules: a journal
// cut short is removed and changes nothing, one that checks whole as no kind
// stops the run and changes nothing; the check finds the name
// exactly when a counted record holds it; a voter already there changes no
// byte; otherwise the record goes right after the records the check counted,
// the chosen count goes up by one (held at 32767, never wrapped), every other
// byte stays, the outcome matches the files, nothing but the poll's own files
// is left, and a second recording of the same caller changes nothing.
// Then the same vote again from the same files, ended at one of its file
// changes as if the process died there (the journal it leaves cut short or
// scrambled when neither file had changed yet): the next voter check leaves
// the poll exactly as before the vote or exactly as after it, with no journal
// or temporary file, and the caller's next try ends as after one vote.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "booth/store/poll_lock.h"
#include "booth/store/vote_journal.h"
#include "booth/store/vote_store.h"
#include "platform/base/fatal_error.h"
#include "platform/files/file_change_hook.h"
#include "tests/support/fuzz_dir.h"
#include "tests/support/fuzz_require.h"
#include "tests/support/fuzz_store_run.h"

namespace pollwick {
namespace {

// These runs have no caller: the lock is waited for in the kernel.
LockWaitUntilSignal no_caller;

constexpr char kDate[] = "12-21-1998";

using fuzz_support::Require;
using test_support::ReadBytes;

std::int16_t CountAt(const std::string& tally, std::size_t index) {
  const auto byte = [&](std::size_t at) { return at < tally.size() ? static_cast<unsigned char>(tally[at]) : 0u; };
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(byte(2 * index) | (byte(2 * index + 1) << 8)));
}

// A name the voter check finds again once it is stored. One longer than the
// name field is stored cut, and one ending in a blank loses it with the
// field's padding; the check compares the whole name, so neither is found.
bool Findable(const std::string& name) {
  return name.size() <= static_cast<std::size_t>(kVoterNameSize) && (name.empty() || name.back() != ' ');
}

using fuzz_support::CountFileChanges;
using fuzz_support::KilledAtFileChange;
using fuzz_support::PollFiles;
using fuzz_support::PutPoll;
using fuzz_support::ReadPoll;
using fuzz_support::StoredName;

void RequireOnlyOwnFiles(const fuzz_support::FuzzDir& dir) {
  const std::set<std::string> own{"poll.log", "poll.tab", "poll.lck"};
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    Require(own.count(entry.path().filename().string()) == 1);
  }
}

// A journal with the store's mark that checks whole as no kind this door
// knows (a newer door's, or scrambled by a crash): the door refuses to touch
// the poll rather than guess.
bool OfUnknownKind(std::string_view journal) { return ReadJournal(journal).kind == JournalReading::Kind::kUnknown; }

// The run stops with a fault, and the poll and the journal stay as they were.
void RequireRefused(const fuzz_support::FuzzDir& dir, const std::string& base, const std::string& name,
                    const PollFiles& before) {
  bool refused = false;
  try {
    CheckVoter(no_caller, base, name);
  } catch (const DoorFailure&) {
    refused = true;
  }
  Require(refused);
  Require(ReadPoll(dir) == before);
  Require(std::filesystem::exists(dir.PathOf("poll.jnl")));
}

}  // namespace
}  // namespace pollwick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pollwick;
  const auto& dir = fuzz_support::FuzzDir::Get();
  dir.Clear();
  FuzzedDataProvider input(data, size);
  const int choice_count = input.ConsumeIntegralInRange(1, 12);
  const int choice = input.ConsumeIntegralInRange(1, choice_count);
  const bool tally_exists = input.ConsumeBool();
  const bool name_from_file = input.ConsumeBool();
  const auto stored_index = input.ConsumeIntegral<std::uint8_t>();
  const int journal_kind = input.ConsumeIntegralInRange(0, 2);  // none, any bytes, made-up fields
  const auto kill_pick = input.ConsumeIntegral<std::uint8_t>();
  const auto tear = input.ConsumeIntegral<std::uint16_t>();
  std::string name = input.ConsumeRandomLengthString(48);
  const std::string voters = input.ConsumeRandomLengthString(8 * kVoterRecordSize + 60);
  std::string journal_bytes;
  if (journal_kind == 1) journal_bytes = input.ConsumeRandomLengthString(512);
  if (journal_kind == 2) {
    VoteJournal made_up;
    made_up.tally_existed = input.ConsumeBool();
    made_up.tally_length = input.ConsumeIntegralInRange<std::int64_t>(0, 64);
    made_up.tally_before = input.ConsumeRandomLengthString(64);
    made_up.voter_length = input.ConsumeIntegralInRange<std::int64_t>(0, 16 * kVoterRecordSize);
    made_up.record_offset = input.ConsumeIntegralInRange<std::int64_t>(0, 16 * kVoterRecordSize);
    made_up.voter_before = input.ConsumeRandomLengthString(2 * kVoterRecordSize);
    made_up.new_record = input.ConsumeRandomLengthString(2 * kVoterRecordSize);
    journal_bytes = EncodeVoteJournal(made_up);
  }
  const std::string tally = input.ConsumeRemainingBytesAsString();

  const std::string base = dir.PathOf("poll");
  const std::string voter_path = VoterFileName(base);
  const std::string tally_path = TallyFileName(base);
  dir.Write("poll.log", voters);
  if (tally_exists) dir.Write("poll.tab", tally);
  const PollFiles before_vote = ReadPoll(dir);

  // A journal beside the files: one of no kind this door knows stops the run
  // and changes nothing; one cut short is removed and changes nothing; a whole
  // one of made-up fields is rolled back, whatever it says, without a fault.
  if (journal_kind != 0) {
    dir.Write("poll.jnl", journal_bytes);
    if (OfUnknownKind(journal_bytes)) {
      RequireRefused(dir, base, name, before_vote);
      return 0;
    }
    const bool whole = DecodeVoteJournal(journal_bytes).has_value();
    Require(whole == (journal_kind == 2));
    try {
      CheckVoter(no_caller, base, name);
    } catch (const DoorFailure&) {
      Require(whole);  // a made-up journal may ask for what the files cannot do
      return 0;
    }
    Require(!std::filesystem::exists(dir.PathOf("poll.jnl")));
    if (whole) return 0;  // the files are now whatever the journal made of them
    Require(ReadPoll(dir) == before_vote);
  }

  const std::int64_t counted = VoterRecordCount(static_cast<std::int64_t>(voters.size()));
  if (name_from_file && counted > 0) name = StoredName(voters, stored_index % counted);
  bool on_file = false;
  // A name field the file holds only in part reads with zeros for its missing
  // bytes, as the reports show it (StoredName pads the same way).
  for (std::int64_t k = 0; k < counted; ++k) on_file = on_file || StoredName(voters, k) == name;

  Require(CheckVoter(no_caller, base, name) == (on_file ? VoterCheck::kHasVoted : VoterCheck::kMayVote));
  Require(HasVoted(base, name) == on_file);
  std::optional<VoteOutcome> seen_locked;
  VoteOutcome outcome;
  const int changes = CountFileChanges([&] {
    outcome =
        RecordVote(no_caller, base, name, kDate, choice, choice_count, [&](const VoteOutcome& o) { seen_locked = o; });
  });
  const std::optional<std::string> voters_after = ReadBytes(voter_path);
  const std::optional<std::string> tally_after = ReadBytes(tally_path);
  Require(voters_after.has_value());

  if (on_file) {
    Require(!outcome.recorded && !seen_locked);
    Require(*voters_after == voters);
    Require(tally_after.has_value() == tally_exists);
    if (tally_exists) Require(*tally_after == tally);
  } else {
    Require(outcome.recorded && seen_locked);
    const std::string before = tally_exists ? tally : std::string();
    const auto at = static_cast<std::size_t>(counted) * kVoterRecordSize;
    // The new record right after the counted ones; a counted short record is
    // filled out with zero bytes, a tail that was not counted is overwritten.
    Require(voters_after->size() == at + kVoterRecordSize);
    Require(voters_after->compare(0, std::min(voters.size(), at), voters, 0, std::min(voters.size(), at)) == 0);
    for (std::size_t i = voters.size(); i < at; ++i) Require((*voters_after)[i] == '\0');
    const VoterRecord record = MakeVoterRecord(name, kDate, static_cast<std::int16_t>(choice));
    Require(voters_after->compare(at, kVoterRecordSize, EncodeVoterRecord(record)) == 0);
    Require(VoterRecordCount(static_cast<std::int64_t>(voters_after->size())) == counted + 1);

    Require(tally_after.has_value());
    const std::size_t counts_size = static_cast<std::size_t>(choice_count) * 2;
    Require(tally_after->size() == std::max(before.size(), counts_size));
    Require(tally_after->compare(counts_size, std::string::npos, before, std::min(before.size(), counts_size)) == 0);
    for (int i = 0; i < choice_count; ++i) {
      const std::int16_t was = CountAt(before, static_cast<std::size_t>(i));
      const std::int16_t now = CountAt(*tally_after, static_cast<std::size_t>(i));
      if (i == choice - 1) {
        Require(now == (was == kMaxCount ? kMaxCount : was + 1));
      } else {
        Require(now == was);
      }
      Require(outcome.counts[static_cast<std::size_t>(i)] == now);
    }
    Require(outcome.counts.size() == static_cast<std::size_t>(choice_count));
    Require(outcome.voters.size() == static_cast<std::size_t>(counted + 1));
    Require(outcome.voters.back() == record);
    Require(seen_locked->counts == outcome.counts && seen_locked->voters == outcome.voters);
    if (Findable(name)) Require(HasVoted(base, name));
  }

  // Nothing but the poll's own files is left beside them.
  RequireOnlyOwnFiles(dir);
  const PollFiles after = ReadPoll(dir);

  // The same caller again: refused, and not a byte changes.
  const VoteOutcome again = RecordVote(no_caller, base, name, kDate, choice, choice_count);
  if (on_file || (outcome.recorded && Findable(name))) {
    Require(!again.recorded);
    Require(ReadBytes(voter_path) == voters_after && ReadBytes(tally_path) == tally_after);
  }

  // The same vote from the same files, ended at one of its file changes.
  if (changes == 0) return 0;
  PutPoll(dir, before_vote);
  Require(KilledAtFileChange(1 + kill_pick % changes,
                             [&] { RecordVote(no_caller, base, name, kDate, choice, choice_count); }));
  const bool journal_left = std::filesystem::exists(dir.PathOf("poll.jnl"));
  bool torn = false;
  if (journal_left && ReadPoll(dir) == before_vote && tear % 3 != 0) {
    // Neither file has changed: a power loss may leave the journal's bytes
    // cut short or scrambled.
    std::string left = *ReadBytes(dir.PathOf("poll.jnl"));
    if (tear % 3 == 1) {
      left.resize(left.empty() ? 0 : tear % left.size());
    } else if (!left.empty()) {
      left[tear % left.size()] = static_cast<char>(left[tear % left.size()] ^ (1 + tear % 255));
    }
    dir.Write("poll.jnl", left);
    if (OfUnknownKind(left)) {
      RequireRefused(dir, base, name, before_vote);
      return 0;
    }
    torn = true;
  }
  const VoterCheck check = CheckVoter(no_caller, base, name);
  const PollFiles recovered = ReadPoll(dir);
  Require(recovered == before_vote || recovered == after);
  if (torn) Require(recovered == before_vote);
  Require(!std::filesystem::exists(dir.PathOf("poll.jnl")));
  RequireOnlyOwnFiles(dir);
  // The caller's next try: counted once in all.
  if (recovered == before_vote) {
    Require(check == (on_file ? VoterCheck::kHasVoted : VoterCheck::kMayVote));
    RecordVote(no_caller, base, name, kDate, choice, choice_count);
    Require(ReadPoll(dir) == after);
  } else if (Findable(name)) {
    Require(check == VoterCheck::kHasVoted);
    Require(!RecordVote(no_caller, base, name, kDate, choice, choice_count).recorded);
    Require(ReadPoll(dir) == after);
  }
  return 0;
}
