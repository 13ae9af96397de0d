#include "booth/store/vote_journal.h"

#include <gtest/gtest.h>

#include <string>

#include "booth/store/voter_records.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

WriteInJournal Sample() {
  WriteInJournal journal;
  journal.vote.tally_existed = true;
  journal.vote.tally_length = 4;
  journal.vote.tally_before = std::string("\x01\x00\x02\x00", 4);
  journal.vote.voter_length = 104;
  journal.vote.record_offset = 104;
  journal.vote.new_record = EncodeVoterRecord(MakeVoterRecord("Dave", "12-24-2026", 3));
  journal.answers_existed = false;
  journal.answers_length = 0;
  journal.answer_line = "3\t12-24-2026\tDave\tCaf\x82\r\n";
  return journal;
}

// Only whole bytes decode: every cut and every flipped byte is refused, and
// the refused flag alone may change without breaking the seal.
TEST(WriteInJournal, DecodesOnlyWholeBytes) {
  const WriteInJournal journal = Sample();
  const std::string bytes = EncodeWriteInJournal(journal);
  ASSERT_TRUE(bytes.starts_with("PWJ4"));
  const auto decoded = DecodeWriteInJournal(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->vote.new_record, journal.vote.new_record);
  EXPECT_EQ(decoded->vote.tally_before, journal.vote.tally_before);
  EXPECT_EQ(decoded->answer_line, journal.answer_line);
  EXPECT_EQ(decoded->answers_existed, journal.answers_existed);
  EXPECT_TRUE(decoded->vote.tally_existed);
  EXPECT_FALSE(decoded->vote.refused);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(DecodeWriteInJournal(bytes.substr(0, cut))) << "cut at " << cut;
  }
  for (std::size_t at = 5; at < bytes.size(); ++at) {
    std::string flipped = bytes;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
    EXPECT_FALSE(DecodeWriteInJournal(flipped)) << "byte " << at;
  }
  EXPECT_FALSE(DecodeWriteInJournal(bytes + "x"));
  // A scrambled kind byte does not hide a whole journal; another kind's
  // bytes never pass for one.
  std::string scrambled = bytes;
  scrambled[3] = '7';
  EXPECT_TRUE(DecodeWriteInJournal(scrambled));
  VoteJournal vote = journal.vote;
  EXPECT_FALSE(DecodeWriteInJournal(EncodeVoteJournal(vote)));
  WriteInJournal refused = journal;
  refused.vote.refused = true;
  const auto marked = DecodeWriteInJournal(EncodeWriteInJournal(refused));
  ASSERT_TRUE(marked);
  EXPECT_TRUE(marked->vote.refused);
}

// The journals are read by their checks: a write-in journal under a
// scrambled kind byte is still one, and one cut short is torn, not unknown.
TEST(WriteInJournal, ReadByItsCheck) {
  const std::string bytes = EncodeWriteInJournal(Sample());
  const JournalReading whole = ReadJournal(bytes);
  EXPECT_EQ(whole.kind, JournalReading::Kind::kWriteIn);
  EXPECT_TRUE(whole.kind_byte_agrees);
  ASSERT_TRUE(whole.write_in);
  EXPECT_EQ(whole.write_in->answer_line, Sample().answer_line);
  std::string scrambled = bytes;
  scrambled[3] = '1';
  const JournalReading read_as = ReadJournal(scrambled);
  EXPECT_EQ(read_as.kind, JournalReading::Kind::kWriteIn);
  EXPECT_FALSE(read_as.kind_byte_agrees);
  EXPECT_NE(JournalKindNote("POLL.jnl", read_as).find("read as a vote that adds an answer"), std::string::npos);
  for (std::size_t cut = 5; cut < bytes.size(); ++cut) {
    EXPECT_EQ(ReadJournal(bytes.substr(0, cut)).kind, JournalReading::Kind::kTorn) << "cut at " << cut;
  }
}

// A journal that says the vote made the answer file, beside an answer file
// that holds more than its one line, was not written by a vote on these
// files: it is removed as torn, and the answers stay.
class WriteInJournalFiles : public test_support::SimDoorTest {};

TEST_F(WriteInJournalFiles, OneThatDoesNotFitTheAnswerFileIsTorn) {
  const std::string answers = "3\t12-24-2026\tAnn\tTea\r\n4\t12-24-2026\tBob\tCoffee\r\n";
  test_support::WriteFile("POLL.ADD", answers);
  test_support::WriteFile("POLL.LOG", EncodeVoterRecord(MakeVoterRecord("Ann", "12-24-2026", 3)) +
                                          EncodeVoterRecord(MakeVoterRecord("Bob", "12-24-2026", 4)));
  test_support::WriteFile("POLL.TAB", std::string("\x00\x00\x00\x00\x01\x00\x01\x00", 8));
  WriteInJournal planted = Sample();
  planted.vote.voter_length = 52;
  planted.vote.record_offset = 52;
  planted.vote.tally_length = 8;
  planted.vote.tally_before = std::string(8, '\0');
  test_support::WriteFile("POLL.JNL", EncodeWriteInJournal(planted));
  const JournalRecovery recovery = RecoverFromVoteJournal("POLL");
  EXPECT_TRUE(recovery.found);
  EXPECT_NE(recovery.note.find("removed as torn"), std::string::npos) << recovery.note;
  EXPECT_EQ(test_support::ReadFile("POLL.ADD"), answers);
  EXPECT_EQ(test_support::ReadFile("POLL.TAB").size(), 8u);
}

}  // namespace
}  // namespace pollwick
