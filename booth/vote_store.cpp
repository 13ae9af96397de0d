// Voter file and tally file of a poll, and the lock that lets several nodes
// vote in the same poll at once. Records are encoded byte by byte so the files
// mean the same on every machine.
#include "booth/vote_store.h"

#include <stdexcept>

#include "platform/fatal_error.h"
#include "platform/files.h"
#include "platform/platform_file.h"

namespace pollwick {

namespace {

// Best effort, for undoing a write that failed half-way: never throws. Puts
// bytes back at offset and the file back to length.
void RestoreQuietly(const PlatformFile& file, std::int64_t offset, std::string_view bytes,
                    std::int64_t length) {
  const auto quietly = [](auto&& step) {
    try {
      step();
    } catch (const DoorFailure&) {
    }
  };
  quietly([&] { file.WriteAt(offset, bytes); });
  quietly([&] { file.Truncate(length); });
  quietly([&] { file.Sync(); });
}

std::string FitField(std::string_view text, std::size_t size) {
  std::string field(text.substr(0, size));
  field.resize(size, ' ');
  return field;
}

std::int16_t DecodeInt16(unsigned char low, unsigned char high) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

void AppendInt16(std::string& out, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  out.push_back(static_cast<char>(bits & 0xFF));
  out.push_back(static_cast<char>(bits >> 8));
}

bool HoldsName(const VoterRecord& record, const std::string& user_name) {
  const std::size_t end = record.name.find_last_not_of(' ');
  const std::string_view stored =
      end == std::string::npos ? std::string_view() : std::string_view(record.name).substr(0, end + 1);
  return stored == user_name;
}

std::vector<VoterRecord> ReadVoterRecords(const PlatformFile& file) {
  const std::int64_t count = VoterRecordCount(file.Size());
  const std::string data =
      file.ReadAt(0, static_cast<std::size_t>(count) * kVoterRecordSize);
  std::vector<VoterRecord> records;
  records.reserve(static_cast<std::size_t>(count));
  for (std::int64_t k = 0; k < count; ++k) {
    const std::size_t offset = static_cast<std::size_t>(k) * kVoterRecordSize;
    // The last record of a damaged file may be short; substr gives what is there.
    records.push_back(DecodeVoterRecord(
        offset < data.size() ? std::string_view(data).substr(offset, kVoterRecordSize) : std::string_view()));
  }
  return records;
}

bool AnyHoldsName(const std::vector<VoterRecord>& records, const std::string& user_name) {
  for (const VoterRecord& record : records) {
    if (HoldsName(record, user_name)) return true;
  }
  return false;
}

// A missing tally file holds no counts yet.
std::vector<std::int16_t> ReadCounts(const PlatformFile& file, int choice_count) {
  const auto size = static_cast<std::size_t>(choice_count) * 2;
  std::string data = file.IsOpen() ? file.ReadAt(0, size) : std::string();
  data.resize(size, '\0');  // counts beyond the end of the file start at 0
  std::vector<std::int16_t> counts;
  for (std::size_t i = 0; i < size; i += 2) {
    counts.push_back(DecodeInt16(static_cast<unsigned char>(data[i]),
                                 static_cast<unsigned char>(data[i + 1])));
  }
  return counts;
}

}  // namespace

VoterRecord MakeVoterRecord(std::string_view user_name, std::string_view date,
                            std::int16_t choice) {
  return VoterRecord{FitField(user_name, kVoterNameSize), FitField(date, kVoterDateSize), choice};
}

std::string EncodeVoterRecord(const VoterRecord& record) {
  std::string bytes = FitField(record.name, kVoterNameSize);
  bytes += FitField(record.date, kVoterDateSize);
  AppendInt16(bytes, record.choice);
  return bytes;
}

VoterRecord DecodeVoterRecord(std::string_view bytes) {
  std::string full(bytes.substr(0, kVoterRecordSize));
  full.resize(kVoterRecordSize, '\0');
  VoterRecord record;
  record.name = full.substr(0, kVoterNameSize);
  record.date = full.substr(kVoterNameSize, kVoterDateSize);
  record.choice = DecodeInt16(static_cast<unsigned char>(full[kVoterNameSize + kVoterDateSize]),
                              static_cast<unsigned char>(full[kVoterNameSize + kVoterDateSize + 1]));
  return record;
}

std::int64_t VoterRecordCount(std::int64_t file_length) {
  const std::int64_t whole = file_length / kVoterRecordSize;
  const std::int64_t rest = file_length % kVoterRecordSize;
  const std::int64_t half = kVoterRecordSize / 2;
  if (rest > half || (rest == half && whole % 2 == 1)) return whole + 1;
  return whole;
}

std::string VoterFileName(const std::string& base_name) { return base_name + ".log"; }
std::string TallyFileName(const std::string& base_name) { return base_name + ".tab"; }
std::string LockFileName(const std::string& base_name) { return base_name + ".lck"; }

bool HasVoted(const std::string& base_name, const std::string& user_name) {
  // Opening for reading with O_CREAT leaves an empty voter file for a new poll
  // and still works on a voter file the door may only read.
  const PlatformFile voters("voter file", ResolvePath(VoterFileName(base_name)),
                            PlatformFile::Mode::kReadCreating);
  return AnyHoldsName(ReadVoterRecords(voters), user_name);
}

VoteOutcome RecordVote(const std::string& base_name, const std::string& user_name,
                       const std::string& date_mm_dd_yyyy, int choice, int choice_count,
                       const std::function<void(const VoteOutcome&)>& while_locked) {
  if (choice_count < 1 || choice_count > kMaxCount || choice < 1 || choice > choice_count) {
    throw std::invalid_argument("RecordVote: choice " + std::to_string(choice) + " of " +
                                std::to_string(choice_count));
  }
  // The lock sits on a file of its own: a record lock is dropped when any
  // descriptor of its file is closed, and the voter and tally files are opened
  // and closed while it is held.
  const PlatformFile lock("lock file", ResolvePath(LockFileName(base_name)),
                          PlatformFile::Mode::kReadWriteCreating);
  lock.LockExclusive();

  const PlatformFile voter_file("voter file", ResolvePath(VoterFileName(base_name)),
                                PlatformFile::Mode::kReadWriteCreating);
  VoteOutcome outcome;
  outcome.voters = ReadVoterRecords(voter_file);
  const std::string tally_path = ResolvePath(TallyFileName(base_name));
  // Another node may have recorded this caller since the first check; then the
  // poll is left exactly as it is.
  if (AnyHoldsName(outcome.voters, user_name)) {
    const PlatformFile tally_file("tally file", tally_path, PlatformFile::Mode::kReadIfPresent);
    outcome.counts = ReadCounts(tally_file, choice_count);
    return outcome;
  }

  const PlatformFile tally_file("tally file", tally_path, PlatformFile::Mode::kReadWriteCreating);
  const std::int64_t tally_length = tally_file.Size();
  const std::string tally_before = tally_file.ReadAt(0, static_cast<std::size_t>(choice_count) * 2);
  outcome.counts = ReadCounts(tally_file, choice_count);

  std::int16_t& count = outcome.counts[static_cast<std::size_t>(choice - 1)];
  if (count < kMaxCount) ++count;
  std::string tally;
  for (const std::int16_t c : outcome.counts) AppendInt16(tally, c);
  // Counts past choice_count stay as they are: the file is never shortened.
  tally_file.WriteAt(0, tally);
  tally_file.Sync();

  // The new record goes right after the records the voter check counted, so
  // a damaged tail the check did not count is overwritten and one it counted
  // is kept; both ways of counting agree on every length.
  const VoterRecord record =
      MakeVoterRecord(user_name, date_mm_dd_yyyy, static_cast<std::int16_t>(choice));
  const std::int64_t voter_length = voter_file.Size();
  const std::int64_t number = VoterRecordCount(voter_length) + 1;
  const std::string voter_before =
      voter_file.ReadAt((number - 1) * kVoterRecordSize, kVoterRecordSize);
  try {
    voter_file.WriteAt((number - 1) * kVoterRecordSize, EncodeVoterRecord(record));
    voter_file.Sync();
  } catch (const DoorFailure&) {
    // A vote is stored whole or not at all: a count without its voter would
    // let the caller vote again and be counted twice.
    RestoreQuietly(tally_file, 0, tally_before, tally_length);
    RestoreQuietly(voter_file, (number - 1) * kVoterRecordSize, voter_before, voter_length);
    throw;
  }

  outcome.voters = ReadVoterRecords(voter_file);
  outcome.recorded = true;
  if (while_locked) while_locked(outcome);
  return outcome;
}

}  // namespace pollwick
