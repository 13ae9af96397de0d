// Layout of BaseName + ".jnl", all integers little-endian. A new vote:
//   "PWJ1", flags (1 byte: 1 = the tally file existed, 2 = refused, 4 = the
//   vote made the voter file), tally
//   length (8), tally bytes (4 + n), voter length (8), record offset (8), old
//   voter bytes (4 + n), new record (4 + n), FNV-1a 64 of everything before
//   it with the refused flag clear (8), so that marking a journal refused is
//   a write of one byte that no crash can tear.
// A changed vote:
//   "PWJ3", tally length (8), tally bytes (4 + n), voter length (8), record
//   offset (8), old record (4 + n), new record (4 + n), FNV-1a 64 of
//   everything before it (8). "PWJ2", written by earlier doors, is the same
//   without the voter length.
// A vote that adds an answer: "PWJ4", see writein_journal.cpp.
// The first three bytes are the journal's mark, the fourth its kind. A
// journal is read by its checks: the kind whose fields and checksum are
// whole, whatever the fourth byte holds.
#include "booth/store/vote_journal.h"

#include <algorithm>
#include <utility>

#include "booth/store/journal_checksum.h"
#include "booth/store/little_endian.h"
#include "booth/store/poll_file_names.h"
#include "booth/store/voter_records.h"

#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"

namespace pollwick {

namespace {

constexpr std::string_view kFamilyMark = "PWJ";
constexpr std::string_view kMark = "PWJ1";
constexpr std::string_view kChangeMark = "PWJ2";
constexpr std::string_view kChangeLengthMark = "PWJ3";
// A vote that adds an answer, read in writein_journal.cpp.
constexpr char kWriteInKind = '4';
constexpr std::size_t kFlagsOffset = kMark.size();
constexpr unsigned char kTallyExisted = 1;
constexpr unsigned char kRefused = 2;
constexpr unsigned char kVoterCreated = 4;

void AppendBytes(std::string& out, std::string_view bytes) {
  AppendLittleEndian(out, bytes.size(), 4);
  out += bytes;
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

namespace {

// How a journal's bytes fit the layout of one kind.
enum class Fit {
  kWhole,
  kCut,    // a field runs past the end: the bytes stop where a write was cut
  kWrong,  // every field there, but the checksum, a flag or a length does not hold
};

Fit Sealed(FieldReader& reader, std::string_view whole, std::string_view summed) {
  const std::size_t body = kMark.size() + reader.at();
  const std::uint64_t checksum = reader.Unsigned(8);
  if (!reader.ok()) return Fit::kCut;
  if (kMark.size() + reader.at() != whole.size()) return Fit::kWrong;
  return checksum == JournalChecksum(summed.substr(0, body)) ? Fit::kWhole : Fit::kWrong;
}

// bytes begin with the vote's mark (its kind byte put in its place).
Fit ParseVote(std::string_view bytes, VoteJournal& journal) {
  FieldReader reader(bytes.substr(kMark.size()));
  const std::uint64_t flags = reader.Unsigned(1);
  journal.tally_existed = (flags & kTallyExisted) != 0;
  journal.voter_created = (flags & kVoterCreated) != 0;
  journal.refused = (flags & kRefused) != 0;
  journal.tally_length = static_cast<std::int64_t>(reader.Unsigned(8));
  journal.tally_before = reader.Bytes();
  journal.voter_length = static_cast<std::int64_t>(reader.Unsigned(8));
  journal.record_offset = static_cast<std::int64_t>(reader.Unsigned(8));
  journal.voter_before = reader.Bytes();
  journal.new_record = reader.Bytes();
  std::string summed(bytes);
  if (summed.size() > kFlagsOffset) summed[kFlagsOffset] = static_cast<char>(summed[kFlagsOffset] & ~kRefused);
  const Fit fit = Sealed(reader, bytes, summed);
  if (fit != Fit::kWhole) return fit;
  if ((flags & ~std::uint64_t{kTallyExisted | kRefused | kVoterCreated}) != 0) return Fit::kWrong;
  if (journal.tally_length < 0 || journal.voter_length < 0 || journal.record_offset < 0) return Fit::kWrong;
  return Fit::kWhole;
}

// bytes begin with a change's mark: kChangeMark, or kChangeLengthMark with
// the voter file's length after the counts.
Fit ParseChange(std::string_view bytes, bool with_length, ChangeJournal& journal) {
  FieldReader reader(bytes.substr(kChangeMark.size()));
  journal.tally_length = static_cast<std::int64_t>(reader.Unsigned(8));
  journal.tally_before = reader.Bytes();
  journal.voter_length.reset();
  if (with_length) journal.voter_length = static_cast<std::int64_t>(reader.Unsigned(8));
  journal.record_offset = static_cast<std::int64_t>(reader.Unsigned(8));
  journal.old_record = reader.Bytes();
  journal.new_record = reader.Bytes();
  const Fit fit = Sealed(reader, bytes, bytes);
  if (fit != Fit::kWhole) return fit;
  if (journal.tally_length < 0 || journal.record_offset < 0 || journal.voter_length.value_or(0) < 0) {
    return Fit::kWrong;
  }
  return Fit::kWhole;
}

// The kinds this door knows, by their kind byte.
constexpr char kKinds[] = {kMark[3], kChangeMark[3], kChangeLengthMark[3]};

bool IsKnownKind(char kind) { return std::string_view(kKinds, sizeof kKinds).find(kind) != std::string_view::npos; }

// The bytes taken as a journal of kind, whatever their own kind byte.
Fit ParseAs(char kind, std::string_view bytes, JournalReading& reading) {
  std::string as_kind(bytes);
  as_kind[kFamilyMark.size()] = kind;
  if (kind == kMark[3]) {
    VoteJournal vote;
    const Fit fit = ParseVote(as_kind, vote);
    if (fit == Fit::kWhole) {
      reading.kind = JournalReading::Kind::kVote;
      reading.vote = std::move(vote);
    }
    return fit;
  }
  ChangeJournal change;
  const Fit fit = ParseChange(as_kind, kind == kChangeLengthMark[3], change);
  if (fit == Fit::kWhole) {
    reading.kind = JournalReading::Kind::kChange;
    reading.change = std::move(change);
  }
  return fit;
}

// The shortest whole journal of any kind: anything shorter was cut.
std::size_t ShortestJournal() {
  ChangeJournal with_length;
  with_length.voter_length = 0;
  return std::min({EncodeVoteJournal(VoteJournal{}).size(), EncodeChangeJournal(ChangeJournal{}).size(),
                   EncodeChangeJournal(with_length).size(), EncodeWriteInJournal(WriteInJournal{}).size()});
}

std::string KindByteText(unsigned char kind) {
  static const char* const kHex = "0123456789abcdef";
  return std::string("0x") + kHex[kind >> 4] + kHex[kind & 0xf];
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
  AppendLittleEndian(out, JournalChecksum(out), 8);
  if (journal.refused) out[kFlagsOffset] = static_cast<char>(out[kFlagsOffset] | kRefused);
  return out;
}

std::optional<VoteJournal> DecodeVoteJournal(std::string_view bytes) {
  VoteJournal journal;
  if (!bytes.starts_with(kMark) || ParseVote(bytes, journal) != Fit::kWhole) return std::nullopt;
  return journal;
}

std::string EncodeChangeJournal(const ChangeJournal& journal) {
  std::string out(journal.voter_length ? kChangeLengthMark : kChangeMark);
  AppendLittleEndian(out, static_cast<std::uint64_t>(journal.tally_length), 8);
  AppendBytes(out, journal.tally_before);
  if (journal.voter_length) AppendLittleEndian(out, static_cast<std::uint64_t>(*journal.voter_length), 8);
  AppendLittleEndian(out, static_cast<std::uint64_t>(journal.record_offset), 8);
  AppendBytes(out, journal.old_record);
  AppendBytes(out, journal.new_record);
  AppendLittleEndian(out, JournalChecksum(out), 8);
  return out;
}

std::optional<ChangeJournal> DecodeChangeJournal(std::string_view bytes) {
  const bool with_length = bytes.starts_with(kChangeLengthMark);
  ChangeJournal journal;
  if ((!with_length && !bytes.starts_with(kChangeMark)) || ParseChange(bytes, with_length, journal) != Fit::kWhole) {
    return std::nullopt;
  }
  return journal;
}

JournalReading ReadJournal(std::string_view bytes) {
  JournalReading reading;
  if (bytes.size() <= kFamilyMark.size() || !bytes.starts_with(kFamilyMark)) return reading;
  const char own = bytes[kFamilyMark.size()];
  reading.kind_byte = static_cast<unsigned char>(own);
  // A write-in vote's journal checks itself whatever its kind byte holds.
  bool write_in_cut = false;
  const auto write_in = [&] {
    reading.write_in = DecodeWriteInJournal(bytes, own == kWriteInKind ? &write_in_cut : nullptr);
    if (reading.write_in) reading.kind = JournalReading::Kind::kWriteIn;
    return reading.write_in.has_value();
  };
  if (own == kWriteInKind && write_in()) return reading;
  // The kind its byte names first, then the others.
  Fit own_fit = IsKnownKind(own) ? ParseAs(own, bytes, reading) : Fit::kWrong;
  if (own == kWriteInKind) own_fit = write_in_cut ? Fit::kCut : Fit::kWrong;
  if (own_fit == Fit::kWhole) return reading;
  for (const char kind : kKinds) {
    if (kind != own && ParseAs(kind, bytes, reading) == Fit::kWhole) {
      reading.kind_byte_agrees = false;
      return reading;
    }
  }
  if (own != kWriteInKind && write_in()) {
    reading.kind_byte_agrees = false;
    return reading;
  }
  static const std::size_t shortest = ShortestJournal();
  if (bytes.size() >= shortest && own_fit != Fit::kCut) reading.kind = JournalReading::Kind::kUnknown;
  return reading;
}

std::string JournalKindNote(const std::string& journal_name, const JournalReading& reading) {
  if (reading.kind_byte_agrees) return {};
  const char* const as = reading.kind == JournalReading::Kind::kVote      ? "a vote"
                         : reading.kind == JournalReading::Kind::kWriteIn ? "a vote that adds an answer"
                                                                          : "a changed vote";
  return "journal " + journal_name + ": kind byte " + KindByteText(reading.kind_byte) + " read as " + as;
}

std::string UnknownJournalText(const std::string& journal_name, const JournalReading& reading) {
  return "journal " + journal_name + " (kind byte " + KindByteText(reading.kind_byte) +
         ") checks as no kind of journal this door knows: written by a newer version, or damaged; the poll is "
         "left as it is: run the version that wrote it, or back up the poll's files and remove the journal";
}

void WriteJournalFile(const std::string& base_name, const std::string& bytes) {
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

namespace {

// Puts the tally file's first bytes and its length back.
void RestoreTally(const std::string& base_name, const std::string& tally_before, std::int64_t tally_length) {
  const PlatformFile tally("tally file", ResolvePath(TallyFileName(base_name)), PlatformFile::Mode::kReadWriteCreating);
  tally.WriteAt(0, tally_before);
  if (tally.Size() > tally_length) tally.Truncate(tally_length);
  tally.Sync();
}

}  // namespace

void WriteVoteJournal(const std::string& base_name, const VoteJournal& journal) {
  WriteJournalFile(base_name, EncodeVoteJournal(journal));
}

void WriteChangeJournal(const std::string& base_name, const ChangeJournal& journal) {
  WriteJournalFile(base_name, EncodeChangeJournal(journal));
}

void UndoChange(const std::string& base_name, const ChangeJournal& journal) {
  RestoreTally(base_name, journal.tally_before, journal.tally_length);
  const PlatformFile voters("voter file", ResolvePath(VoterFileName(base_name)), PlatformFile::Mode::kReadWrite);
  voters.WriteAt(journal.record_offset, journal.old_record);
  // A cut last record was made whole by the change.
  if (journal.voter_length && voters.Size() > *journal.voter_length) voters.Truncate(*journal.voter_length);
  voters.Sync();
}

void RollBackChange(const std::string& base_name, const ChangeJournal& journal) {
  UndoChange(base_name, journal);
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

bool VoteWasCommitted(const PlatformFile& voters, const VoteJournal& journal) {
  const auto record_size = static_cast<std::int64_t>(journal.new_record.size());
  return !journal.refused && record_size > 0 && voters.Size() >= journal.record_offset + record_size &&
         voters.ReadAt(journal.record_offset, journal.new_record.size()) == journal.new_record;
}

void RollBackVote(const std::string& base_name, const VoteJournal& journal) {
  const PlatformFile voters("voter file", ResolvePath(VoterFileName(base_name)), PlatformFile::Mode::kReadWrite);
  if (VoteWasCommitted(voters, journal)) {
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
         Within(journal.voter_length.value_or(0), 0, reach.voter) &&
         Within(journal.record_offset, journal.old_record.size(), reach.voter) &&
         Within(journal.record_offset, journal.new_record.size(), reach.voter);
}

// The answer file only grows from the length the journal kept; one the
// vote made holds at most the vote's own line.
bool FitsFiles(const WriteInJournal& journal, const JournalReach& reach, const std::string& base_name) {
  const std::optional<std::int64_t> answers = RegularFileSize(ResolvePath(AnswerFileName(base_name)));
  const bool answers_fit =
      journal.answers_existed
          ? answers && journal.answers_length <= *answers
          : journal.answers_length == 0 && answers.value_or(0) <= static_cast<std::int64_t>(journal.answer_line.size());
  return answers_fit && FitsFiles(journal.vote, reach);
}

}  // namespace

bool JournalFitsPollFiles(const std::string& base_name, const JournalReading& reading) {
  const JournalReach reach = ReachOf(base_name);
  if (reading.vote) return FitsFiles(*reading.vote, reach);
  if (reading.change) return FitsFiles(*reading.change, reach);
  if (reading.write_in) return FitsFiles(*reading.write_in, reach, base_name);
  return true;  // not a whole journal: removed as torn anyway
}

JournalRecovery RecoverFromVoteJournal(const std::string& base_name) {
  const std::string path = ResolvePath(JournalFileName(base_name));
  const PlatformFile file("journal file", path, PlatformFile::Mode::kReadIfPresent);
  if (!file.IsOpen()) return {};
  const JournalReading reading = ReadJournal(file.ReadAt(0, kMostJournalBytes));
  // Undoing it by guess could lose a vote, and removing it would keep a
  // half-made change: the sysop must run the door that wrote it.
  if (reading.kind == JournalReading::Kind::kUnknown) throw UnknownJournalFault(UnknownJournalText(path, reading));
  if (!JournalFitsPollFiles(base_name, reading)) {
    // No vote on these files wrote it: undoing it would write past their
    // ends, wherever it says.
    RemoveVoteJournal(base_name);
    return {true, "journal file " + path +
                      " reaches past the ends of the poll's voter and tally files, so no vote on them wrote it: "
                      "removed as torn, the poll left as it is"};
  }
  // The voter file exists all through a recording; without it the sysop has
  // started the poll afresh, and the journal belongs to files that are gone.
  const bool store_reset = !PathExists(ResolvePath(VoterFileName(base_name)));
  if (reading.vote && !store_reset) {
    RollBackVote(base_name, *reading.vote);
  } else if (reading.change && !store_reset) {
    RollBackChange(base_name, *reading.change);
  } else if (reading.write_in && !store_reset) {
    RollBackWriteIn(base_name, *reading.write_in);
  } else {
    RemoveVoteJournal(base_name);
  }
  return {true, reading.kind == JournalReading::Kind::kTorn ? std::string() : JournalKindNote(path, reading)};
}

}  // namespace pollwick
