// The journal of a vote that adds an answer (vote_journal.h): its codec,
// its commit and its rollback. Layout, all integers little-endian:
//   "PWJ4", flags (1 byte: 1 = the tally file existed, 2 = refused, 4 = the
//   vote made the voter file, 8 = the answer file existed), tally length (8),
//   tally bytes (4 + n), voter length (8), record offset (8), old voter
//   bytes (4 + n), new record (4 + n), answer file length (8), answer line
//   (4 + n), FNV-1a 64 of everything before it with the refused flag clear (8).
#include "booth/store/vote_journal.h"

#include "booth/store/journal_checksum.h"
#include "booth/store/little_endian.h"
#include "booth/store/poll_file_names.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"

namespace pollwick {

namespace {

constexpr std::string_view kFamilyMark = "PWJ";
constexpr std::string_view kMark = "PWJ4";
constexpr std::size_t kFlagsOffset = kMark.size();
constexpr unsigned char kTallyExisted = 1;
constexpr unsigned char kRefused = 2;
constexpr unsigned char kVoterCreated = 4;
constexpr unsigned char kAnswersExisted = 8;
constexpr std::size_t kSize8 = 8;
constexpr std::size_t kSize4 = 4;

void AppendBytes(std::string& out, std::string_view bytes) {
  AppendLittleEndian(out, bytes.size(), kSize4);
  out += bytes;
}

// Reads the fields in order; a read past the end marks the bytes torn.
class Fields {
 public:
  explicit Fields(std::string_view bytes, std::size_t at) : bytes_(bytes), at_(at) {}
  std::uint64_t Number(std::size_t size) {
    if (!Have(size)) return 0;
    const std::uint64_t value = DecodeLittleEndian(bytes_.substr(at_), size);
    at_ += size;
    return value;
  }
  std::int64_t Length() { return static_cast<std::int64_t>(Number(kSize8)); }
  std::string Bytes() {
    const std::size_t size = Number(kSize4);
    if (!Have(size)) return {};
    std::string value(bytes_.substr(at_, size));
    at_ += size;
    return value;
  }
  bool ok() const { return ok_; }
  std::size_t at() const { return at_; }

 private:
  bool Have(std::size_t size) {
    if (bytes_.size() - at_ < size) ok_ = false;
    return ok_;
  }
  std::string_view bytes_;
  std::size_t at_;
  bool ok_ = true;
};

unsigned char FlagsOf(const WriteInJournal& journal) {
  return static_cast<unsigned char>((journal.vote.tally_existed ? kTallyExisted : 0) |
                                    (journal.vote.voter_created ? kVoterCreated : 0) |
                                    (journal.answers_existed ? kAnswersExisted : 0));
}

// Cuts the answer's line, or removes the file the answer made, and flushes.
void UndoAnswer(const std::string& base_name, const WriteInJournal& journal) {
  const std::string path = ResolvePath(AnswerFileName(base_name));
  if (!journal.answers_existed) {
    if (WrittenFileExists("answer file", path)) {
      DeleteWrittenFile("answer file", path);
      SyncDirectoryOf(path);
    }
    return;
  }
  const PlatformFile answers("answer file", path, PlatformFile::Mode::kReadWrite);
  if (answers.Size() > journal.answers_length) answers.Truncate(journal.answers_length);
  answers.Sync();
}

// The record and the counts first, so no count outlives its choice; a voter
// file the vote made goes last, since a journal without its voter file is
// taken for a poll started afresh and would leave the answer standing.
void UndoWriteIn(const std::string& base_name, const WriteInJournal& journal) {
  VoteJournal vote = journal.vote;
  vote.voter_created = false;
  UndoVote(base_name, vote);
  UndoAnswer(base_name, journal);
  if (journal.vote.voter_created) {
    const std::string voter_path = ResolvePath(VoterFileName(base_name));
    DeleteWrittenFile("voter file", voter_path);
    SyncDirectoryOf(voter_path);
  }
}

void MarkRefused(const std::string& base_name, const WriteInJournal& journal) {
  const PlatformFile file("journal file", ResolvePath(JournalFileName(base_name)), PlatformFile::Mode::kReadWrite);
  file.WriteAt(static_cast<std::int64_t>(kFlagsOffset), std::string(1, static_cast<char>(FlagsOf(journal) | kRefused)));
  file.Sync();
}

void AppendAnswer(const std::string& base_name, const WriteInJournal& journal) {
  const std::string path = ResolvePath(AnswerFileName(base_name));
  const PlatformFile answers("answer file", path, PlatformFile::Mode::kReadWriteCreating);
  answers.WriteAt(journal.answers_length, journal.answer_line);
  answers.Sync();
  // The answer's name on disk before the vote that counts it.
  if (!journal.answers_existed) SyncDirectoryOf(path);
}

}  // namespace

std::string EncodeWriteInJournal(const WriteInJournal& journal) {
  const VoteJournal& vote = journal.vote;
  std::string out(kMark);
  out.push_back(static_cast<char>(FlagsOf(journal)));
  AppendLittleEndian(out, static_cast<std::uint64_t>(vote.tally_length), kSize8);
  AppendBytes(out, vote.tally_before);
  AppendLittleEndian(out, static_cast<std::uint64_t>(vote.voter_length), kSize8);
  AppendLittleEndian(out, static_cast<std::uint64_t>(vote.record_offset), kSize8);
  AppendBytes(out, vote.voter_before);
  AppendBytes(out, vote.new_record);
  AppendLittleEndian(out, static_cast<std::uint64_t>(journal.answers_length), kSize8);
  AppendBytes(out, journal.answer_line);
  AppendLittleEndian(out, JournalChecksum(out), kSize8);
  if (vote.refused) out[kFlagsOffset] = static_cast<char>(out[kFlagsOffset] | kRefused);
  return out;
}

std::optional<WriteInJournal> DecodeWriteInJournal(std::string_view bytes, bool* cut) {
  if (cut != nullptr) *cut = false;
  // Read by its check: a kind byte a crash scrambled does not hide a whole
  // journal, and the checksum keeps another kind's bytes from passing.
  if (bytes.size() <= kMark.size() || !bytes.starts_with(kFamilyMark)) return std::nullopt;
  Fields fields(bytes, kMark.size());
  const std::uint64_t flags = fields.Number(1);
  if ((flags & ~std::uint64_t{kTallyExisted | kRefused | kVoterCreated | kAnswersExisted}) != 0) return std::nullopt;
  WriteInJournal journal;
  VoteJournal& vote = journal.vote;
  vote.tally_existed = (flags & kTallyExisted) != 0;
  vote.voter_created = (flags & kVoterCreated) != 0;
  vote.refused = (flags & kRefused) != 0;
  journal.answers_existed = (flags & kAnswersExisted) != 0;
  vote.tally_length = fields.Length();
  vote.tally_before = fields.Bytes();
  vote.voter_length = fields.Length();
  vote.record_offset = fields.Length();
  vote.voter_before = fields.Bytes();
  vote.new_record = fields.Bytes();
  journal.answers_length = fields.Length();
  journal.answer_line = fields.Bytes();
  const std::size_t body = fields.at();
  const std::uint64_t checksum = fields.Number(kSize8);
  if (!fields.ok()) {
    if (cut != nullptr) *cut = true;
    return std::nullopt;
  }
  if (fields.at() != bytes.size()) return std::nullopt;
  std::string summed(bytes.substr(0, body));
  summed[kFamilyMark.size()] = kMark.back();
  summed[kFlagsOffset] = static_cast<char>(summed[kFlagsOffset] & ~kRefused);
  if (checksum != JournalChecksum(summed)) return std::nullopt;
  if (vote.tally_length < 0 || vote.voter_length < 0 || vote.record_offset < 0 || journal.answers_length < 0) {
    return std::nullopt;
  }
  return journal;
}

void CommitWriteIn(const std::string& base_name, const WriteInJournal& journal, const std::string& tally_path,
                   std::string_view tally, const PlatformFile& voter_file) {
  try {
    WriteJournalFile(base_name, EncodeWriteInJournal(journal));
  } catch (const DoorFailure&) {
    if (journal.vote.voter_created) {
      try {
        DeleteWrittenFile("voter file", ResolvePath(VoterFileName(base_name)));
      } catch (const DoorFailure&) {}
    }
    throw;
  }
  try {
    AppendAnswer(base_name, journal);
    const PlatformFile tally_file("tally file", tally_path, PlatformFile::Mode::kReadWriteCreating);
    tally_file.WriteAt(0, tally);
    tally_file.Sync();
    if (!journal.vote.tally_existed) SyncDirectoryOf(tally_path);
    voter_file.WriteAt(journal.vote.record_offset, journal.vote.new_record);
    voter_file.Sync();
  } catch (const DoorFailure& failure) {
    try {
      UndoWriteIn(base_name, journal);
      RemoveVoteJournal(base_name);
    } catch (const DoorFailure& undo) {
      const std::string journal_name = ResolvePath(JournalFileName(base_name));
      std::string left = journal_name + " stays for the next run to undo it";
      try {
        MarkRefused(base_name, journal);
      } catch (const DoorFailure&) {
        left = journal_name + " stays, and the next run keeps the vote only if its record reached the disk";
      }
      throw DoorFailure(std::string(failure.what()) + "; the poll could not be put back (" + undo.what() +
                        "): " + left);
    }
    throw;
  }
}

void RollBackWriteIn(const std::string& base_name, const WriteInJournal& journal) {
  const VoteJournal& vote = journal.vote;
  const PlatformFile voters("voter file", ResolvePath(VoterFileName(base_name)), PlatformFile::Mode::kReadWrite);
  if (VoteWasCommitted(voters, vote)) {
    // The answer and the count were flushed before the record was written;
    // the record may still be only in the cache.
    voters.Sync();
  } else {
    UndoWriteIn(base_name, journal);
  }
  RemoveVoteJournal(base_name);
}

}  // namespace pollwick
