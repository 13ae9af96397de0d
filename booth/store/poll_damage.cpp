// Each finding reads the files once: the records are gone through in blocks,
// as a large poll's voter file is.
#include "booth/store/poll_damage.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "booth/store/little_endian.h"
#include "booth/store/poll_file_names.h"
#include "booth/store/tally_limit.h"
#include "booth/store/voter_records.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"

namespace pollwick {

namespace {

// Choices a ballot can give: a poll has at most ten.
constexpr int kMostChoices = 10;

struct StoredCounts {
  std::int64_t count = 0;  // whole counts in the tally file
  std::int64_t sum = 0;
  bool saturated = false;  // a count at the top no longer counts votes
};

StoredCounts ReadStoredCounts(const std::string& tally_path) {
  StoredCounts stored;
  const PlatformFile tally("tally file", tally_path, PlatformFile::Mode::kReadIfPresent);
  if (!tally.IsOpen()) return stored;
  const std::string bytes = tally.ReadAt(0, static_cast<std::size_t>(tally.Size()));
  for (std::size_t at = 0; at + kInt16Size <= bytes.size(); at += kInt16Size) {
    const std::int16_t count = DecodeInt16(std::string_view(bytes).substr(at));
    ++stored.count;
    stored.sum += count;
    stored.saturated = stored.saturated || count == kMaxCount;
  }
  return stored;
}

// Records whose choice is not one the ballot could have given with the
// counts stored; the first of them is named. Without any count stored every
// record would be beyond them: the sum says that once.
struct BadChoices {
  std::int64_t records = 0;
  std::int64_t first = 0;  // record number, from 1
  std::int16_t first_choice = 0;
};

// Only the first `whole` records are looked at for their choice; each block
// of records read, a short last one too, goes to also_visit when given.
BadChoices FindBadChoices(const VoterRecords& records, std::int64_t whole, std::int64_t counts,
                          const std::function<void(std::string_view records)>& also_visit = {}) {
  BadChoices bad;
  std::int64_t number = 0;
  records.ForEachBlock([&](std::string_view block) {
    if (also_visit) also_visit(block);
    for (std::size_t at = 0; at + kVoterRecordSize <= block.size(); at += kVoterRecordSize) {
      const std::string_view record = block.substr(at, kVoterRecordSize);
      if (++number > whole) break;
      const std::int16_t choice = RecordChoice(record);
      if (choice >= 1 && choice <= kMostChoices && (counts == 0 || choice <= counts)) continue;
      if (bad.records++ == 0) {
        bad.first = number;
        bad.first_choice = choice;
      }
    }
  });
  return bad;
}

std::string LengthNote(const std::string& voter_path, std::int64_t length) {
  return "voter file " + voter_path + ": its length, " + std::to_string(length) +
         " bytes, is not a whole number of 52-byte records (" + std::to_string(length / kVoterRecordSize) +
         " records and " + std::to_string(length % kVoterRecordSize) + " bytes)";
}

std::string ChoiceNote(const std::string& voter_path, const std::string& tally_path, const BadChoices& bad,
                       std::int64_t counts) {
  return "voter file " + voter_path + ": " + std::to_string(bad.records) +
         (bad.records == 1 ? " record holds" : " records hold") + " a choice outside 1-10 or beyond the " +
         std::to_string(counts) + " counts of tally file " + tally_path + ", the first record " +
         std::to_string(bad.first) + " with choice " + std::to_string(bad.first_choice);
}

std::string SumNote(const std::string& voter_path, const std::string& tally_path, std::int64_t sum,
                    std::int64_t records) {
  return "tally file " + tally_path + ": its counts add up to " + std::to_string(sum) + ", but voter file " +
         voter_path + " holds " + std::to_string(records) + (records == 1 ? " record" : " records");
}

// The findings; each block of the voter file's records, a short last one too,
// goes to also_visit when given, in the same pass.
std::vector<std::string> LookForDamage(const std::string& base_name,
                                       const std::function<void(std::string_view records)>& also_visit) {
  const std::string voter_path = ResolvePath(VoterFileName(base_name));
  const std::string tally_path = ResolvePath(TallyFileName(base_name));
  const auto voter_file =
      std::make_shared<const PlatformFile>("voter file", voter_path, PlatformFile::Mode::kReadIfPresent);
  const std::int64_t length = voter_file->IsOpen() ? voter_file->Size() : 0;
  const StoredCounts stored = ReadStoredCounts(tally_path);

  std::vector<std::string> notes;
  if (length % kVoterRecordSize != 0) notes.push_back(LengthNote(voter_path, length));
  if (voter_file->IsOpen()) {
    // The records the voter check counts (a long enough short last one too);
    // the choice check looks at the whole ones.
    const std::int64_t whole = length / kVoterRecordSize;
    const std::int64_t read = also_visit ? std::max(whole, VoterRecordCount(length)) : whole;
    const BadChoices bad = FindBadChoices(VoterRecords(voter_file, read), whole, stored.count, also_visit);
    if (bad.records > 0) notes.push_back(ChoiceNote(voter_path, tally_path, bad, stored.count));
  }
  const std::int64_t records = VoterRecordCount(length);
  if (!stored.saturated && stored.sum != records) notes.push_back(SumNote(voter_path, tally_path, stored.sum, records));
  return notes;
}

}  // namespace

std::vector<std::string> FindPollDamage(const std::string& base_name) { return LookForDamage(base_name, {}); }

std::vector<std::string> FindPollDamage(const std::string& base_name,
                                        const std::function<void(std::string_view records)>& also_visit) {
  return LookForDamage(base_name, also_visit);
}

PollDamageAndVoter FindPollDamageAndVoter(const std::string& base_name, const std::string& user_name) {
  PollDamageAndVoter look;
  look.damage = LookForDamage(base_name, [&](std::string_view records) {
    for (std::size_t at = 0; !look.has_voted && at < records.size(); at += kVoterRecordSize) {
      look.has_voted = RecordHoldsName(records.substr(at, kVoterRecordSize), user_name);
    }
  });
  return look;
}

}  // namespace pollwick
