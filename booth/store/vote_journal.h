// The rollback journal that makes recording a vote one step: before the tally
// file or the voter file is touched, the bytes the vote will overwrite are
// flushed to BaseName + ".jnl"; once both files are flushed the journal goes.
// A journal found at a later start belongs to a run that died half-way, and
// puts the poll back as it was before that vote. Everything here runs under
// the poll's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "booth/store/poll_file_names.h"
#include "platform/base/fatal_error.h"

namespace pollwick {

class PlatformFile;

struct VoteJournal {
  bool tally_existed = false;
  bool voter_created = false;     // the vote made the voter file: undoing it removes the file
  std::int64_t tally_length = 0;  // before the vote
  std::string tally_before;       // the old bytes of the counts the vote rewrites, from offset 0
  std::int64_t voter_length = 0;  // before the vote
  std::int64_t record_offset = 0;
  std::string voter_before;  // the old bytes from record_offset to voter_length
  std::string new_record;    // the record the vote writes at record_offset
  // The run that wrote it failed before its vote was committed and could not
  // put the files back: the vote is undone even when its record reads whole.
  bool refused = false;
};

// The journal of a changed vote (a kind of its own, with a mark of its own):
// the caller's record is rewritten in place and two counts move, so the old
// bytes of both are kept and a rollback always brings the old vote back.
struct ChangeJournal {
  std::int64_t tally_length = 0;  // before the change
  std::string tally_before;       // the old bytes of the counts, from offset 0
  // The voter file's length before the change: a cut last record grows to a
  // whole one, and the rollback cuts it back. Absent in the journals of
  // earlier doors, which kept no length.
  std::optional<std::int64_t> voter_length;
  std::int64_t record_offset = 0;
  std::string old_record;  // the caller's record as it stood (short when cut)
  std::string new_record;  // what the change writes in its place
};

// The journal of a vote that adds an answer (kind '4'): a new vote's
// journal and, beside it, the answer file's length before the answer's line
// was appended. The vote and the answer are one step: a crash leaves both or
// neither, and never a count for a number that no choice has. Its codec,
// commit and rollback are in writein_journal.cpp.
struct WriteInJournal {
  VoteJournal vote;                 // the tally and voter file, as for a new vote
  bool answers_existed = false;     // undoing the answer cuts the file, else removes it
  std::int64_t answers_length = 0;  // before the answer's line
  std::string answer_line;          // appended at answers_length
};

// What a journal's bytes are, found by their checks rather than by their
// kind byte alone, which a crash or a disk may have scrambled.
struct JournalReading {
  enum class Kind {
    kTorn,     // without the mark, or cut short while it was written: only removed
    kVote,     // checks whole as a new vote
    kChange,   // checks whole as a changed vote
    kWriteIn,  // checks whole as a vote that adds an answer
    kUnknown,  // the mark, but no kind this door knows checks whole
  };
  Kind kind = Kind::kTorn;
  unsigned char kind_byte = 0;   // the fourth byte, when there is one
  bool kind_byte_agrees = true;  // false: whole only with another kind in its place
  std::optional<VoteJournal> vote;
  std::optional<ChangeJournal> change;
  std::optional<WriteInJournal> write_in;
};
JournalReading ReadJournal(std::string_view bytes);
// More than any journal this door writes holds (ten counts and two records):
// what is read of a journal file.
inline constexpr std::size_t kMostJournalBytes = 4096;

// The sysop's words for a journal that checked whole only as another kind
// than its kind byte says ("journal POLL.jnl: kind byte 0x37 read as a
// vote"), and for one of no kind this door knows: the run and --check say
// them alike.
std::string JournalKindNote(const std::string& journal_name, const JournalReading& reading);
std::string UnknownJournalText(const std::string& journal_name, const JournalReading& reading);

// A journal of no kind this door knows: its poll is left as it is.
class UnknownJournalFault : public DoorFailure {
 public:
  using DoorFailure::DoorFailure;
};

// The journal's bytes: a mark, the fields, and a checksum over them, so a
// journal cut short or scrambled by a crash while it was written is known.
std::string EncodeVoteJournal(const VoteJournal& journal);
// Nothing when the bytes are not a whole journal.
std::optional<VoteJournal> DecodeVoteJournal(std::string_view bytes);

std::string EncodeChangeJournal(const ChangeJournal& journal);
std::optional<ChangeJournal> DecodeChangeJournal(std::string_view bytes);

// "PWJ4" and the fields of a write-in vote, sealed by a checksum (the
// refused flag outside it, as for a new vote). The decoder goes by the
// checksum, not the kind byte: bytes of the journal family that check whole
// as this kind decode whatever their fourth byte; *cut, when given, is set
// when the bytes stop inside a field (a write cut short).
std::string EncodeWriteInJournal(const WriteInJournal& journal);
std::optional<WriteInJournal> DecodeWriteInJournal(std::string_view bytes, bool* cut = nullptr);
// Writes the journal, then the answer's line, the counts and last the
// voter's record, each flushed before the next: the record's flush is the
// commit. A failure before it undoes all three at once and is thrown; when
// the undoing fails too the journal stays, marked refused, for the next run.
void CommitWriteIn(const std::string& base_name, const WriteInJournal& journal, const std::string& tally_path,
                   std::string_view tally, const PlatformFile& voter_file);
// What a later run does with a dead run's write-in journal: a vote whose
// record is whole (and not refused) was committed, answer and all, and
// stays; any other is undone, the answer's line cut after the count. Then
// the journal is removed.
void RollBackWriteIn(const std::string& base_name, const WriteInJournal& journal);

// Writes a journal's bytes and waits until they and the directory entry are
// on disk; a failure leaves no journal.
void WriteJournalFile(const std::string& base_name, const std::string& bytes);
// Writes the journal and waits until it and its directory entry are on disk.
void WriteVoteJournal(const std::string& base_name, const VoteJournal& journal);
// Puts the tally and voter files back as the journal describes and flushes
// them, whatever the files read back as; the journal stays.
void UndoVote(const std::string& base_name, const VoteJournal& journal);
// True when the journal's vote was committed: its record stands whole in the
// voter file and the journal is not marked refused.
bool VoteWasCommitted(const PlatformFile& voters, const VoteJournal& journal);
// What a later run does with a dead run's journal: UndoVote, then the journal
// is removed. A vote whose record is already whole in the voter file was
// committed (its count was flushed first) and is left in place, unless the
// journal is marked refused.
void RollBackVote(const std::string& base_name, const VoteJournal& journal);
// Marks the journal refused (one byte, flushed), for a vote that failed and
// could not be undone at once.
void MarkVoteRefused(const std::string& base_name, const VoteJournal& journal);
void WriteChangeJournal(const std::string& base_name, const ChangeJournal& journal);
// Puts the caller's old record, the voter file's length and the old counts
// back and flushes both files; the journal stays.
void UndoChange(const std::string& base_name, const ChangeJournal& journal);
// UndoChange, then the journal is removed.
void RollBackChange(const std::string& base_name, const ChangeJournal& journal);
// The journal is done with: the vote is on disk.
void RemoveVoteJournal(const std::string& base_name);
// What RecoverFromVoteJournal found.
struct JournalRecovery {
  bool found = false;
  std::string note;  // for the sysop, or empty (JournalKindNote)
};

// True unless the journal is a whole one with an offset or a length past the
// voter or tally file's length and one record more (a short last record the
// voter check counts taken as whole): such a journal was never written by a
// vote on these files, and is torn.
bool JournalFitsPollFiles(const std::string& base_name, const JournalReading& reading);

// Rolls back what a journal left by a dead run describes, whatever its kind
// byte holds once its fields and checksum check as a kind; a journal cut
// while it was written, before either file changed, is only removed. A
// journal with the mark that checks as no kind this door knows (written by a
// newer door, or scrambled) is an UnknownJournalFault, and the poll is left
// as it is. A journal that does not fit the poll's files is removed, with a
// note.
JournalRecovery RecoverFromVoteJournal(const std::string& base_name);

}  // namespace pollwick
