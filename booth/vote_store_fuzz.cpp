// Fuzz target for the vote store on damaged files: the input gives the voter
// file's and tally file's bytes (either may be missing), the number of
// choices, the choice and the caller's name (new, or one already stored).
// In a private directory it runs the voter check and a recording, then checks
// the rules: the check finds the name exactly when a counted record holds it;
// a voter already there changes no byte; otherwise the record goes right
// after the records the check counted, the chosen count goes up by one (held
// at 32767, never wrapped), every other byte stays, the outcome matches the
// files, nothing but the poll's own files is left, and a second recording of
// the same caller changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "booth/vote_store.h"
#include "tests/support/fuzz_dir.h"

namespace pollwick {
namespace {

constexpr char kDate[] = "12-21-1998";

// Stops the run on a broken invariant, naming its line.
void Require(bool holds, int line = __builtin_LINE()) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken at %s:%d\n", __FILE__, line);
  std::abort();
}

std::optional<std::string> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::int16_t CountAt(const std::string& tally, std::size_t index) {
  const auto byte = [&](std::size_t at) { return at < tally.size() ? static_cast<unsigned char>(tally[at]) : 0u; };
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(byte(2 * index) | (byte(2 * index + 1) << 8)));
}

// The stored name field of record k as the voter check reads it: missing
// bytes as 0, trailing blanks removed.
std::string StoredName(const std::string& voters, std::int64_t k) {
  std::string field = voters.substr(std::min<std::size_t>(voters.size(), static_cast<std::size_t>(k) * kVoterRecordSize),
                                    kVoterNameSize);
  field.resize(kVoterNameSize, '\0');
  const std::size_t end = field.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : field.substr(0, end + 1);
}

// A name the voter check finds again once it is stored. One longer than the
// name field is stored cut, and one ending in a blank loses it with the
// field's padding; the check compares the whole name, so neither is found.
bool Findable(const std::string& name) {
  return name.size() <= static_cast<std::size_t>(kVoterNameSize) && (name.empty() || name.back() != ' ');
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
  std::string name = input.ConsumeRandomLengthString(48);
  const std::string voters = input.ConsumeRandomLengthString(8 * kVoterRecordSize + 60);
  const std::string tally = input.ConsumeRemainingBytesAsString();

  const std::string base = dir.PathOf("poll");
  const std::string voter_path = VoterFileName(base);
  const std::string tally_path = TallyFileName(base);
  dir.Write("poll.log", voters);
  if (tally_exists) dir.Write("poll.tab", tally);

  const std::int64_t counted = VoterRecordCount(static_cast<std::int64_t>(voters.size()));
  if (name_from_file && counted > 0) name = StoredName(voters, stored_index % counted);
  bool on_file = false;
  for (std::int64_t k = 0; k < counted; ++k) on_file = on_file || StoredName(voters, k) == name;

  Require(HasVoted(base, name) == on_file);
  std::optional<VoteOutcome> seen_locked;
  const VoteOutcome outcome =
      RecordVote(base, name, kDate, choice, choice_count, [&](const VoteOutcome& o) { seen_locked = o; });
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
  const std::set<std::string> own{"poll.log", "poll.tab", "poll.lck"};
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    Require(own.count(entry.path().filename().string()) == 1);
  }

  // The same caller again: refused, and not a byte changes.
  const VoteOutcome again = RecordVote(base, name, kDate, choice, choice_count);
  if (on_file || (outcome.recorded && Findable(name))) {
    Require(!again.recorded);
    Require(ReadBytes(voter_path) == voters_after && ReadBytes(tally_path) == tally_after);
  }
  return 0;
}
