// Layout of BaseName + ".jnl", all integers little-endian. A new vote:
//   "PWJ1", flags (1 byte: 1 = the tally file existed, 2 = refused, 4 = the
//   vote made the voter file), tally
//   length (8), tally bytes (4 + n), voter length (8), record offset (8), old
//   voter bytes (4 + n), new record (4 + n), FNV-1a 64 of everything before
//   it with the refused flag clear (8), so that marking a journal refused is
//   a write of one byte that no crash can tear.
// A changed vote:
//   "PWJ2", tally length (8), tally bytes (4 + n), record offset (8), old
//   record (4 + n), new record (4 + n), FNV-1a 64 of everything before it (8).
// The first three bytes are the journal's mark, the fourth its kind.
#include "booth/store/vote_journal.h"

#include <algorithm>

#include "booth/store/little_endian.h"
#include "booth/store/poll_file_names.h"
#include "booth/store/voter_records.h"

#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"
#include "platform/os/sysop_channel.h"

namespace pollwick {

namespace {

constexpr std::string_view kFamilyMark = "PWJ";
constexpr std::string_view kMark = "PWJ1";
constexpr std::string_view kChangeMark = "PWJ2";
constexpr std::size_t kFlagsOffset = kMark.size();
constexpr unsigned char kTallyExisted = 1;
constexpr unsigned char kRefused = 2;
constexpr unsigned char kVoterCreated = 4;
// Larger than any journal the door writes: ten counts and two records.
constexpr std::size_t kMaxJournalSize = 4096;

void AppendBytes(std::string& out, std::string_view bytes) {
  AppendLittleEndian(out, bytes.size(), 4);
  out += bytes;
}

std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// Reads the fields in order; any read past the end marks the journal torn.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Unsigned(std::size_t size) {
    if (!Have(size)) return 0;
    const std::uint64_t value = DecodeLittleEndian(bytes_.substr(at_), size);
    at_ += size;
    return value;
  }
  std::string Bytes() {
    const std::size_t size = Unsigned(4);
    if (!Have(size)) return {};
    std::string value(bytes_.substr(at_, size));
    at_ += size;
    return value;
  }
  bool Have(std::size_t size) {
    if (bytes_.size() - at_ < size) ok_ = false;
    return ok_;
  }
  bool ok() const { return ok_; }
  std::size_t at() const { return at_; }
  // Reads the checksum that ends the journal: true when every field was
  // there, the checksum covers all the bytes before it and nothing follows.
  bool Sealed(std::string_view whole, std::size_t mark_size) {
    const std::size_t body = mark_size + at_;
    const std::uint64_t checksum = Unsigned(8);
    return ok_ && mark_size + at_ == whole.size() && checksum == Checksum(whole.substr(0, body));
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// A name the vote made goes, and its going reaches the disk before the
// journal's does.
void RemoveAndFlushName(const std::string& what, const std::string& path) {
  DeleteWrittenFile(what, path);
  SyncDirectoryOf(path);
}

}  // namespace

std::string EncodeVoteJournal(const VoteJournal& journal) {
  std::string out(kMark);
  out.push_back(
      static_cast<char>((journal.tally_existed ? kTallyExisted : 0) | (journal.voter_created ? kVoterCreated : 0)));
  AppendLittleEndian(out, static_cast<std::uint64_t>(journal.tally_length), 8);
  AppendBytes(out, journal.tally_before);
  AppendLittleEndian(out, static_cast<std::uint64_t>(journal.voter_length), 8);
  AppendLittleEndian(out, static_cast<std::uint64_t>(journal.record_offset), 8);
  AppendBytes(out, journal.voter_before);
  AppendBytes(out, journal.new_record);
  AppendLittleEndian(out, Checksum(out), 8);
  if (journal.refused) out[kFlagsOffset] = static_cast<char>(out[kFlagsOffset] | kRefused);
  return out;
}

std::optional<VoteJournal> DecodeVoteJournal(std::string_view bytes) {
  if (!bytes.starts_with(kMark)) return std::nullopt;
  FieldReader reader(bytes.substr(kMark.size()));
  VoteJournal journal;
  const std::uint64_t flags = reader.Unsigned(1);
  if ((flags & ~std::uint64_t{kTallyExisted | kRefused | kVoterCreated}) != 0) return std::nullopt;
  journal.tally_existed = (flags & kTallyExisted) != 0;
  journal.voter_created = (flags & kVoterCreated) != 0;
  journal.refused = (flags & kRefused) != 0;
  journal.tally_length = static_cast<std::int64_t>(reader.Unsigned(8));
  journal.tally_before = reader.Bytes();
  journal.voter_length = static_cast<std::int64_t>(reader.Unsigned(8));
  journal.record_offset = static_cast<std::int64_t>(reader.Unsigned(8));
  journal.voter_before = reader.Bytes();
  journal.new_record = reader.Bytes();
  const std::size_t body = kMark.size() + reader.at();
  const std::uint64_t checksum = reader.Unsigned(8);
  if (!reader.ok() || kMark.size() + reader.at() != bytes.size()) return std::nullopt;
  std::string summed(bytes.substr(0, body));
  summed[kFlagsOffset] = static_cast<char>(summed[kFlagsOffset] & ~kRefused);
  if (checksum != Checksum(summed)) return std::nullopt;
  if (journal.tally_length < 0 || journal.voter_length < 0 || journal.record_offset < 0) return std::nullopt;
  return journal;
}

std::string EncodeChangeJournal(const ChangeJournal& journal) {
  std::string out(kChangeMark);
  AppendLittleEndian(out, static_cast<std::uint64_t>(journal.tally_length), 8);
  AppendBytes(out, journal.tally_before);
  AppendLittleEndian(out, static_cast<std::uint64_t>(journal.record_offset), 8);
  AppendBytes(out, journal.old_record);
  AppendBytes(out, journal.new_record);
  AppendLittleEndian(out, Checksum(out), 8);
  return out;
}

std::optional<ChangeJournal> DecodeChangeJournal(std::string_view bytes) {
  if (!bytes.starts_with(kChangeMark)) return std::nullopt;
  FieldReader reader(bytes.substr(kChangeMark.size()));
  ChangeJournal journal;
  journal.tally_length = static_cast<std::int64_t>(reader.Unsigned(8));
  journal.tally_before = reader.Bytes();
  journal.record_offset = static_cast<std::int64_t>(reader.Unsigned(8));
  journal.old_record = reader.Bytes();
  journal.new_record = reader.Bytes();
  if (!reader.Sealed(bytes, kChangeMark.size())) return std::nullopt;
  if (journal.tally_length < 0 || journal.record_offset < 0) return std::nullopt;
  return journal;
}

namespace {

void WriteJournalBytes(const std::string& base_name, const std::string& bytes) {
  const std::string path = ResolvePath(JournalFileName(base_name));
  try {
    const PlatformFile file("journal file", path, PlatformFile::Mode::kReplacing);
    file.WriteAt(0, bytes);
    file.Sync();
    // Without its directory entry on disk the journal could vanish in a power
    // loss that keeps the changes it was written to undo.
    SyncDirectoryOf(path);
  } catch (const DoorFailure&) {
    // Neither file has changed yet; a journal cut short would only be removed
    // by the next start.
    if (WrittenFileExists("journal file", path)) {
      try {
        DeleteWrittenFile("journal file", path);
      } catch (const DoorFailure&) {}
    }
    throw;
  }
}

// Puts the tally file's first bytes and its length back.
void RestoreTally(const std::string& base_name, const std::string& tally_before, std::int64_t tally_length) {
  const PlatformFile tally("tally file", ResolvePath(TallyFileName(base_name)), PlatformFile::Mode::kReadWriteCreating);
  tally.WriteAt(0, tally_before);
  if (tally.Size() > tally_length) tally.Truncate(tally_length);
  tally.Sync();
}

}  // namespace

void WriteVoteJournal(const std::string& base_name, const VoteJournal& journal) {
  WriteJournalBytes(base_name, EncodeVoteJournal(journal));
}

void WriteChangeJournal(const std::string& base_name, const ChangeJournal& journal) {
  WriteJournalBytes(base_name, EncodeChangeJournal(journal));
}

void RollBackChange(const std::string& base_name, const ChangeJournal& journal) {
  RestoreTally(base_name, journal.tally_before, journal.tally_length);
  const PlatformFile voters("voter file", ResolvePath(VoterFileName(base_name)), PlatformFile::Mode::kReadWrite);
  voters.WriteAt(journal.record_offset, journal.old_record);
  voters.Sync();
  RemoveVoteJournal(base_name);
}

void UndoVote(const std::string& base_name, const VoteJournal& journal) {
  // The record goes first: once it is cut, a later run that finds the journal
  // rolls the vote back whatever else failed here.
  const std::string voter_path = ResolvePath(VoterFileName(base_name));
  {
    const PlatformFile voters("voter file", voter_path, PlatformFile::Mode::kReadWrite);
    if (!journal.voter_before.empty()) voters.WriteAt(journal.record_offset, journal.voter_before);
    if (voters.Size() > journal.voter_length) voters.Truncate(journal.voter_length);
    voters.Sync();
  }
  const std::string tally_path = ResolvePath(TallyFileName(base_name));
  if (!journal.tally_existed) {
    // Else the journal's removal could reach the disk first, and a power
    // cut would bring back the count without its voter.
    if (WrittenFileExists("tally file", tally_path)) RemoveAndFlushName("tally file", tally_path);
  } else {
    RestoreTally(base_name, journal.tally_before, journal.tally_length);
  }
  // Last: a journal without its voter file is taken for a poll started afresh.
  if (journal.voter_created) RemoveAndFlushName("voter file", voter_path);
}

void RollBackVote(const std::string& base_name, const VoteJournal& journal) {
  const PlatformFile voters("voter file", ResolvePath(VoterFileName(base_name)), PlatformFile::Mode::kReadWrite);
  const std::int64_t record_size = static_cast<std::int64_t>(journal.new_record.size());
  const bool committed = !journal.refused && record_size > 0 && voters.Size() >= journal.record_offset + record_size &&
                         voters.ReadAt(journal.record_offset, journal.new_record.size()) == journal.new_record;
  if (committed) {
    // The record may still be only in the cache, written by a run that was
    // killed before its flush: it goes to the disk before the journal that
    // would undo its count does.
    voters.Sync();
  } else {
    UndoVote(base_name, journal);
  }
  RemoveVoteJournal(base_name);
}

void MarkVoteRefused(const std::string& base_name, const VoteJournal& journal) {
  const PlatformFile file("journal file", ResolvePath(JournalFileName(base_name)), PlatformFile::Mode::kReadWrite);
  const unsigned char flags =
      (journal.tally_existed ? kTallyExisted : 0) | (journal.voter_created ? kVoterCreated : 0) | kRefused;
  file.WriteAt(static_cast<std::int64_t>(kFlagsOffset), std::string(1, static_cast<char>(flags)));
  file.Sync();
}

void RemoveVoteJournal(const std::string& base_name) {
  DeleteWrittenFile("journal file", ResolvePath(JournalFileName(base_name)));
}

namespace {

// What a journal may reach: the file's length and one record more (the
// record a vote appends). A short last record the voter check counts is
// filled out to a whole one first, so the voter file's length counts as its
// counted records' then.
struct JournalReach {
  std::int64_t voter = 0;
  std::int64_t tally = 0;
};

JournalReach ReachOf(const std::string& base_name) {
  constexpr std::int64_t kOneRecord = kVoterRecordSize;
  const std::int64_t voters = RegularFileSize(ResolvePath(VoterFileName(base_name))).value_or(0);
  const std::int64_t tally = RegularFileSize(ResolvePath(TallyFileName(base_name))).value_or(0);
  return {std::max(voters, VoterRecordCount(voters) * kOneRecord) + kOneRecord, tally + kOneRecord};
}

bool Within(std::int64_t offset, std::size_t size, std::int64_t reach) {
  return offset <= reach && static_cast<std::int64_t>(size) <= reach - offset;
}

bool FitsFiles(const VoteJournal& journal, const JournalReach& reach) {
  return Within(journal.tally_length, 0, reach.tally) && Within(0, journal.tally_before.size(), reach.tally) &&
         Within(journal.voter_length, 0, reach.voter) &&
         Within(journal.record_offset, journal.voter_before.size(), reach.voter) &&
         Within(journal.record_offset, journal.new_record.size(), reach.voter);
}

bool FitsFiles(const ChangeJournal& journal, const JournalReach& reach) {
  return Within(journal.tally_length, 0, reach.tally) && Within(0, journal.tally_before.size(), reach.tally) &&
         Within(journal.record_offset, journal.old_record.size(), reach.voter) &&
         Within(journal.record_offset, journal.new_record.size(), reach.voter);
}

}  // namespace

bool JournalFitsPollFiles(const std::string& base_name, std::string_view bytes) {
  const JournalReach reach = ReachOf(base_name);
  if (const std::optional<VoteJournal> vote = DecodeVoteJournal(bytes)) return FitsFiles(*vote, reach);
  if (const std::optional<ChangeJournal> change = DecodeChangeJournal(bytes)) return FitsFiles(*change, reach);
  return true;  // not a whole journal: removed as torn anyway
}

bool RecoverFromVoteJournal(const std::string& base_name) {
  const std::string path = ResolvePath(JournalFileName(base_name));
  const PlatformFile file("journal file", path, PlatformFile::Mode::kReadIfPresent);
  if (!file.IsOpen()) return false;
  const std::string bytes = file.ReadAt(0, kMaxJournalSize);
  const bool known_kind = bytes.starts_with(kMark) || bytes.starts_with(kChangeMark);
  if (bytes.size() > kFamilyMark.size() && bytes.starts_with(kFamilyMark) && !known_kind) {
    // Undoing it by guess could lose a vote, and removing it would keep a
    // half-made change: the sysop must run the door that wrote it.
    const char kind = bytes[kFamilyMark.size()];
    const bool printable = kind > ' ' && kind < '\x7f';
    throw DoorFailure("journal file " + path + " is of kind " +
                      (printable ? std::string(1, kind) : "byte " + std::to_string(static_cast<unsigned char>(kind))) +
                      ", which this door does not know (written by a newer door?); the poll is left as it "
                      "is: run the door that wrote it");
  }
  if (!JournalFitsPollFiles(base_name, bytes)) {
    // No vote on these files wrote it: undoing it would write past their
    // ends, wherever it says.
    RemoveVoteJournal(base_name);
    TellSysop("journal file " + path +
              " reaches past the ends of the poll's voter and tally files, so no vote on them wrote it: removed as "
              "torn, the poll left as it is");
    return true;
  }
  const std::optional<VoteJournal> vote = DecodeVoteJournal(bytes);
  const std::optional<ChangeJournal> change = DecodeChangeJournal(bytes);
  // The voter file exists all through a recording; without it the sysop has
  // started the poll afresh, and the journal belongs to files that are gone.
  const bool store_reset = !PathExists(ResolvePath(VoterFileName(base_name)));
  if (vote && !store_reset) {
    RollBackVote(base_name, *vote);
  } else if (change && !store_reset) {
    RollBackChange(base_name, *change);
  } else {
    RemoveVoteJournal(base_name);
  }
  return true;
}

}  // namespace pollwick
