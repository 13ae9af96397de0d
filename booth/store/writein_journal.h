// The journal of a vote that adds an answer (kind '4'): a new vote's journal
// (vote_journal.h) and, beside it, the answer file's length before the
// answer's line was appended. The vote and the answer are one step: a crash
// leaves both or neither, and never a count for a number that no choice has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "booth/store/vote_journal.h"

namespace pollwick {

class PlatformFile;

struct WriteInJournal {
  VoteJournal vote;                 // the tally and voter file, as for a new vote
  bool answers_existed = false;     // undoing the answer cuts the file, else removes it
  std::int64_t answers_length = 0;  // before the answer's line
  std::string answer_line;          // appended at answers_length
};

// "PWJ4" and the fields, sealed by a checksum (the refused flag outside it,
// as for a new vote): nothing is decoded from bytes that are not whole. The
// decoder goes by the checksum, not the kind byte: bytes of the journal's
// family that check whole as this kind decode whatever their fourth byte.
std::string EncodeWriteInJournal(const WriteInJournal& journal);
std::optional<WriteInJournal> DecodeWriteInJournal(std::string_view bytes);
// True when the bytes carry this kind's mark, whole or not (the kind byte).
bool IsWriteInJournal(std::string_view bytes);

// Writes the journal, then the answer's line, the counts and last the
// voter's record, each flushed before the next: the record's flush is the
// commit. A failure before it undoes all three at once and is thrown; when
// the undoing fails too the journal stays, marked refused, for the next run.
void CommitWriteIn(const std::string& base_name, const WriteInJournal& journal, const std::string& tally_path,
                   std::string_view tally, const PlatformFile& voter_file);

// What a later run does with a dead run's write-in journal: a vote whose
// record is whole (and not refused) was committed, answer and all, and
// stays; any other is undone, the answer's line cut last. Then the journal
// is removed.
void RollBackWriteIn(const std::string& base_name, const WriteInJournal& journal);

}  // namespace pollwick
