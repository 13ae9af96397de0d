#include "booth/vote_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "booth/vote_store.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

namespace fs = std::filesystem;

// A vote for choice 2 in a poll of two choices. The numbers depend on each other: records are 52
// bytes, so two whole ones end at 104, where the new record goes, and the 10 bytes of voter_before
// fill the gap up to voter_length 114. The tally is 6 bytes long but only 4 are saved (counts 5
// and 3), since a vote rewrites only the poll's own counts.
VoteJournal SampleJournal() {
  VoteJournal journal;
  journal.tally_existed = true;
  journal.tally_length = 6;
  journal.tally_before = std::string("\x05\x00\x03\x00", 4);
  journal.voter_length = 114;
  journal.record_offset = 104;
  journal.voter_before = std::string(10, 'x');
  journal.new_record = EncodeVoterRecord(MakeVoterRecord("Newcomer", "02-02-1999", 2));
  return journal;
}

TEST(VoteJournalBytes, RoundTripAndEveryTornFormIsRefused) {
  const VoteJournal journal = SampleJournal();
  const std::string bytes = EncodeVoteJournal(journal);
  const std::optional<VoteJournal> back = DecodeVoteJournal(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->tally_existed, journal.tally_existed);
  EXPECT_EQ(back->tally_length, journal.tally_length);
  EXPECT_EQ(back->tally_before, journal.tally_before);
  EXPECT_EQ(back->voter_length, journal.voter_length);
  EXPECT_EQ(back->record_offset, journal.record_offset);
  EXPECT_EQ(back->voter_before, journal.voter_before);
  EXPECT_EQ(back->new_record, journal.new_record);
  // Cut at every length, or one byte changed anywhere: not a journal.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    // Every cut loses at least part of the closing checksum, so a read runs past the end and the
    // reader's failure flag stays set.
    EXPECT_FALSE(DecodeVoteJournal(bytes.substr(0, cut))) << "cut at " << cut;
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    // The flipped bit is none of the flag bits 1, 2 and 4, so at byte 4 the decoder stops at an
    // unknown flag. Flipping bit 2 there would still decode, as a refused journal, because the
    // checksum leaves that bit out.
    changed[at] = static_cast<char>(changed[at] ^ 0x40);
    EXPECT_FALSE(DecodeVoteJournal(changed)) << "byte " << at;
  }
  // All fields and the checksum read correctly here; only the rule that nothing may follow the
  // checksum turns the journal away.
  EXPECT_FALSE(DecodeVoteJournal(bytes + "z"));
}

// Marking a journal refused changes one byte, which a crash cannot tear, and
// the journal stays whole either way.
TEST(VoteJournalBytes, RefusedMarkIsOneByteOutsideTheChecksum) {
  VoteJournal journal = SampleJournal();
  journal.voter_created = true;
  const std::string plain = EncodeVoteJournal(journal);
  journal.refused = true;
  const std::string marked = EncodeVoteJournal(journal);
  ASSERT_EQ(marked.size(), plain.size());
  // Byte 4 holds the flags, right after the four-byte mark: 1 + 4 = 5 in the plain journal and 7
  // once refused is added. The checksum bytes must match too, as they are computed before the
  // refused bit is set.
  for (std::size_t at = 0; at < plain.size(); ++at) EXPECT_EQ(marked[at] == plain[at], at != 4) << "byte " << at;
  const std::optional<VoteJournal> back = DecodeVoteJournal(marked);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->refused);
  EXPECT_TRUE(back->tally_existed);
  EXPECT_TRUE(back->voter_created);
  EXPECT_FALSE(DecodeVoteJournal(plain)->refused);
}

// A run died with the journal on disk, at each point of the recording; the
// next start finds the journal and leaves the poll with the vote whole or not
// at all.
TEST(VoteJournalRecovery, DeadRunIsRolledBackOrKeptWhole) {
  const std::string voters_before = std::string(104, 'v') + std::string(10, 'x');  // two records, a short tail
  // The third count, 9, lies past the poll's two choices and outside the journal's saved bytes, so
  // it must come through both a rollback and a kept vote unchanged.
  const std::string tally_before("\x05\x00\x03\x00\x09\x00", 6);                   // three counts, poll of two
  const VoteJournal journal = SampleJournal();
  const std::string tally_after = std::string("\x05\x00\x04\x00", 4) + "\x09" + std::string(1, '\0');
  const std::string voters_after = std::string(104, 'v') + journal.new_record;
  // Each case is the state at one moment of death and the state expected after recovery. The vote
  // is kept only if all 52 bytes at offset 104 equal new_record, which needs a voter file of at
  // least 156 bytes. With 30 of them written the file is 134 bytes long, so the old tail is
  // written back and the file cut to 114.
  const struct {
    const char* name;
    std::string tally;
    std::string voters;
    bool journal_whole;
    std::string expected_tally;
    std::string expected_voters;
  } cases[] = {
      {"JournalOnly", tally_before, voters_before, true, tally_before, voters_before},
      {"CountWritten", tally_after, voters_before, true, tally_before, voters_before},
      {"RecordHalfWritten", tally_after, std::string(104, 'v') + journal.new_record.substr(0, 30), true, tally_before,
       voters_before},
      {"RecordWhole", tally_after, voters_after, true, tally_after, voters_after},
      {"JournalTorn", tally_before, voters_before, false, tally_before, voters_before},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScratchDir dir;
    const std::string base = dir.PathOf("POLL");
    dir.Write("POLL.tab", c.tally);
    dir.Write("POLL.log", c.voters);
    const std::string bytes = EncodeVoteJournal(journal);
    // Losing 3 bytes leaves every field readable but the 8-byte checksum short, so the journal is
    // removed without being applied.
    dir.Write("POLL.jnl", c.journal_whole ? bytes : bytes.substr(0, bytes.size() - 3));
    EXPECT_TRUE(RecoverFromVoteJournal(base));
    EXPECT_EQ(dir.Read("POLL.tab"), c.expected_tally);
    EXPECT_EQ(dir.Read("POLL.log"), c.expected_voters);
    EXPECT_FALSE(dir.Exists("POLL.jnl"));
    // Once done, a second start finds nothing to do.
    EXPECT_FALSE(RecoverFromVoteJournal(base));
  }
}

// With tally_existed false, undoing the vote deletes the tally file instead of restoring it to
// length 0. The empty voter file has to be there: without it recovery would take the poll for one
// started afresh and drop the journal, leaving the tally. It also stays afterwards, since
// voter_created is false.
TEST(VoteJournalRecovery, TallyFileTheVoteCreatedIsRemoved) {
  test_support::ScratchDir dir;
  VoteJournal journal = SampleJournal();
  journal.tally_existed = false;
  journal.tally_length = 0;
  journal.tally_before.clear();
  journal.voter_length = 0;
  journal.record_offset = 0;
  journal.voter_before.clear();
  dir.Write("POLL.tab", std::string("\x01\x00\x00\x00", 4));
  dir.Write("POLL.log", "");
  dir.Write("POLL.jnl", EncodeVoteJournal(journal));
  EXPECT_TRUE(RecoverFromVoteJournal(dir.PathOf("POLL")));
  EXPECT_FALSE(dir.Exists("POLL.tab"));
  EXPECT_EQ(dir.Read("POLL.log"), "");
}

// The sysop deleted .log and .tab to start afresh and left the journal of a
// dead run: it is dropped, and the new poll starts empty instead of failing.
TEST(VoteJournalRecovery, JournalOfAStoreThatWasResetIsDropped) {
  test_support::ScratchDir dir;
  // The journal itself is whole, so it is the missing voter file alone that keeps it from being
  // applied.
  dir.Write("POLL.jnl", EncodeVoteJournal(SampleJournal()));
  EXPECT_TRUE(RecoverFromVoteJournal(dir.PathOf("POLL")));
  EXPECT_FALSE(dir.Exists("POLL.jnl"));
  EXPECT_FALSE(dir.Exists("POLL.log"));
  EXPECT_FALSE(dir.Exists("POLL.tab"));
}

}  // namespace
}  // namespace pollwick
