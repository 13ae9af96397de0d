#include "booth/store/vote_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "booth/store/vote_store.h"
#include "platform/base/fatal_error.h"
#include "tests/support/poll_bytes.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

namespace fs = std::filesystem;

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

// Each kind's bytes as the design notes lay them out, built by the tests'
// own encoder: the door writes exactly them and reads them back field for
// field, refused flag, cut records and long offsets included.
TEST(JournalLayout, TheDoorWritesAndReadsEachKindAsTheNotesLayItOut) {
  namespace layout = test_support;
  const std::string record = layout::VoterRecordBytes({"Newcomer", "02-02-1999", 2});
  for (const bool refused : {false, true}) {
    VoteJournal vote = SampleJournal();
    vote.voter_created = refused;
    vote.refused = refused;
    vote.record_offset = std::int64_t{5} << 33;
    const layout::VoteJournalFields vote_fields{vote.tally_existed, vote.refused,      vote.voter_created,
                                                vote.tally_length,  vote.tally_before, vote.voter_length,
                                                vote.record_offset, vote.voter_before, vote.new_record};
    const std::string vote_bytes = layout::VoteJournalBytes(vote_fields);
    EXPECT_EQ(EncodeVoteJournal(vote), vote_bytes) << "refused " << refused;
    const JournalReading vote_read = ReadJournal(vote_bytes);
    ASSERT_EQ(vote_read.kind, JournalReading::Kind::kVote);
    EXPECT_EQ(vote_read.vote->refused, refused);
    EXPECT_EQ(vote_read.vote->voter_created, refused);
    EXPECT_EQ(vote_read.vote->record_offset, vote.record_offset);
    EXPECT_EQ(vote_read.vote->voter_before, vote.voter_before);

    WriteInJournal write_in{vote, !refused, 31, "3\t02-02-1999\tNewcomer\tEh\r\n"};
    const std::string write_in_bytes = layout::WriteInJournalBytes(
        {vote_fields, write_in.answers_existed, write_in.answers_length, write_in.answer_line});
    EXPECT_EQ(EncodeWriteInJournal(write_in), write_in_bytes) << "refused " << refused;
    const JournalReading write_in_read = ReadJournal(write_in_bytes);
    ASSERT_EQ(write_in_read.kind, JournalReading::Kind::kWriteIn);
    EXPECT_EQ(write_in_read.write_in->answers_existed, !refused);
    EXPECT_EQ(write_in_read.write_in->answer_line, write_in.answer_line);
    EXPECT_EQ(write_in_read.write_in->vote.refused, refused);
  }
  for (const std::optional<std::int64_t> voter_length :
       {std::optional<std::int64_t>{}, std::optional<std::int64_t>{70}}) {
    ChangeJournal change;
    change.tally_length = 4;
    change.tally_before = layout::TallyBytes({0, 32767});
    change.voter_length = voter_length;
    change.record_offset = 52;
    change.old_record = record.substr(0, 18);  // cut short
    change.new_record = record;
    const std::string bytes = layout::ChangeJournalBytes(
        {change.tally_length, change.tally_before, voter_length, change.record_offset, change.old_record, record});
    EXPECT_EQ(bytes.substr(0, 4), voter_length ? "PWJ3" : "PWJ2");
    EXPECT_EQ(EncodeChangeJournal(change), bytes);
    const JournalReading read = ReadJournal(bytes);
    ASSERT_EQ(read.kind, JournalReading::Kind::kChange);
    EXPECT_EQ(read.change->voter_length, voter_length);
    EXPECT_EQ(read.change->old_record, change.old_record);
  }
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
    EXPECT_FALSE(DecodeVoteJournal(bytes.substr(0, cut))) << "cut at " << cut;
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x40);
    EXPECT_FALSE(DecodeVoteJournal(changed)) << "byte " << at;
  }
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
  const std::string tally_before("\x05\x00\x03\x00\x09\x00", 6);                   // three counts, poll of two
  const VoteJournal journal = SampleJournal();
  const std::string tally_after = std::string("\x05\x00\x04\x00", 4) + "\x09" + std::string(1, '\0');
  const std::string voters_after = std::string(104, 'v') + journal.new_record;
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
    dir.Write("POLL.jnl", c.journal_whole ? bytes : bytes.substr(0, bytes.size() - 3));
    EXPECT_TRUE(RecoverFromVoteJournal(base).found);
    EXPECT_EQ(dir.Read("POLL.tab"), c.expected_tally);
    EXPECT_EQ(dir.Read("POLL.log"), c.expected_voters);
    EXPECT_FALSE(dir.Exists("POLL.jnl"));
    // Once done, a second start finds nothing to do.
    EXPECT_FALSE(RecoverFromVoteJournal(base).found);
  }
}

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
  EXPECT_TRUE(RecoverFromVoteJournal(dir.PathOf("POLL")).found);
  EXPECT_FALSE(dir.Exists("POLL.tab"));
  EXPECT_EQ(dir.Read("POLL.log"), "");
}

// The sysop deleted .log and .tab to start afresh and left the journal of a
// dead run: it is dropped, and the new poll starts empty instead of failing.
TEST(VoteJournalRecovery, JournalOfAStoreThatWasResetIsDropped) {
  test_support::ScratchDir dir;
  dir.Write("POLL.jnl", EncodeVoteJournal(SampleJournal()));
  EXPECT_TRUE(RecoverFromVoteJournal(dir.PathOf("POLL")).found);
  EXPECT_FALSE(dir.Exists("POLL.jnl"));
  EXPECT_FALSE(dir.Exists("POLL.log"));
  EXPECT_FALSE(dir.Exists("POLL.tab"));
}

}  // namespace
}  // namespace pollwick

namespace pollwick {
namespace {

ChangeJournal SampleChange() {
  ChangeJournal journal;
  journal.tally_length = 4;
  journal.tally_before = std::string("\x05\x00\x03\x00", 4);
  journal.record_offset = 52;
  journal.old_record = EncodeVoterRecord(MakeVoterRecord("Changer", "01-01-1999", 1));
  journal.new_record = EncodeVoterRecord(MakeVoterRecord("Changer", "02-02-1999", 2));
  return journal;
}

TEST(ChangeJournalBytes, RoundTripTornFormsRefusedAndTheKindsKeptApart) {
  const ChangeJournal journal = SampleChange();
  const std::string bytes = EncodeChangeJournal(journal);
  EXPECT_TRUE(bytes.starts_with("PWJ2"));
  const std::optional<ChangeJournal> back = DecodeChangeJournal(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->tally_length, journal.tally_length);
  EXPECT_EQ(back->tally_before, journal.tally_before);
  EXPECT_EQ(back->record_offset, journal.record_offset);
  EXPECT_EQ(back->old_record, journal.old_record);
  EXPECT_EQ(back->new_record, journal.new_record);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(DecodeChangeJournal(bytes.substr(0, cut))) << cut;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x40);
    EXPECT_FALSE(DecodeChangeJournal(changed)) << "byte " << at;
  }
  EXPECT_FALSE(DecodeVoteJournal(bytes));
  EXPECT_FALSE(DecodeChangeJournal(EncodeVoteJournal(SampleJournal())));

  // With the voter file's length: a kind of its own, cut and scrambled forms refused as well.
  ChangeJournal with_length = journal;
  with_length.voter_length = 92;
  const std::string long_bytes = EncodeChangeJournal(with_length);
  EXPECT_TRUE(long_bytes.starts_with("PWJ3"));
  const std::optional<ChangeJournal> long_back = DecodeChangeJournal(long_bytes);
  ASSERT_TRUE(long_back);
  EXPECT_EQ(long_back->voter_length, 92);
  EXPECT_EQ(long_back->old_record, journal.old_record);
  EXPECT_FALSE(back->voter_length);
  for (std::size_t cut = 0; cut < long_bytes.size(); ++cut)
    EXPECT_FALSE(DecodeChangeJournal(long_bytes.substr(0, cut)));
  for (std::size_t at = 0; at < long_bytes.size(); ++at) {
    std::string changed = long_bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x40);
    EXPECT_FALSE(DecodeChangeJournal(changed)) << "byte " << at;
  }
}

// A journal is known by its fields and checksum: with its kind byte set to
// any value it is still read as its own kind, and said to be read so.
TEST(JournalReading, EveryKindIsReadByItsChecksWhateverItsKindByte) {
  ChangeJournal with_length = SampleChange();
  with_length.voter_length = 104;
  const struct {
    const char* label;
    std::string bytes;
    JournalReading::Kind kind;
    const char* as;
  } kinds[] = {
      {"Vote", EncodeVoteJournal(SampleJournal()), JournalReading::Kind::kVote, "a vote"},
      {"ChangeOfEarlierDoors", EncodeChangeJournal(SampleChange()), JournalReading::Kind::kChange, "a changed vote"},
      {"Change", EncodeChangeJournal(with_length), JournalReading::Kind::kChange, "a changed vote"},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.label);
    for (int value = 0; value < 256; ++value) {
      std::string bytes = k.bytes;
      bytes[3] = static_cast<char>(value);
      const JournalReading reading = ReadJournal(bytes);
      ASSERT_EQ(reading.kind, k.kind) << "kind byte " << value;
      EXPECT_EQ(reading.kind_byte, value);
      EXPECT_EQ(reading.kind_byte_agrees, bytes == k.bytes) << "kind byte " << value;
      if (k.kind == JournalReading::Kind::kVote) {
        EXPECT_EQ(reading.vote->new_record, SampleJournal().new_record);
      } else {
        EXPECT_EQ(EncodeChangeJournal(*reading.change), k.bytes);
      }
    }
    std::string scrambled = k.bytes;
    scrambled[3] = '\x7f';
    EXPECT_EQ(JournalKindNote("POLL.jnl", ReadJournal(scrambled)),
              std::string("journal POLL.jnl: kind byte 0x7f read as ") + k.as);
    EXPECT_EQ(JournalKindNote("POLL.jnl", ReadJournal(k.bytes)), "");
  }
}

// Cut short while it was written (for the kind its byte names, or shorter
// than any kind), or without the mark: torn. Long enough, with the mark, and
// whole as no kind: unknown, whatever its kind byte.
TEST(JournalReading, TornAndUnknownJournalsAreToldApart) {
  const std::string vote = EncodeVoteJournal(SampleJournal());
  std::string vote_scrambled = vote;
  vote_scrambled[20] = static_cast<char>(vote_scrambled[20] ^ 1);
  const struct {
    const char* label;
    std::string bytes;
    JournalReading::Kind kind;
  } cases[] = {
      {"Empty", "", JournalReading::Kind::kTorn},
      {"MarkOnly", "PWJ", JournalReading::Kind::kTorn},
      {"NoMark", "XWJ1" + vote.substr(4), JournalReading::Kind::kTorn},
      {"ShorterThanAnyKind", "PWJ9 from a later door", JournalReading::Kind::kTorn},
      {"VoteCut", vote.substr(0, vote.size() / 2), JournalReading::Kind::kTorn},
      {"VoteCutBeforeItsChecksum", vote.substr(0, vote.size() - 1), JournalReading::Kind::kTorn},
      {"VoteScrambled", vote_scrambled, JournalReading::Kind::kUnknown},
      {"VoteWithMore", vote + "z", JournalReading::Kind::kUnknown},
      {"NewerKind", "PWJ9" + std::string(60, '\x01'), JournalReading::Kind::kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadJournal(c.bytes).kind, c.kind) << c.label;
}

class JournalDir : public testing::Test {
 protected:
  std::string Path(const char* extension) const { return base() + extension; }
  std::string base() const { return (scratch_.path() / "POLL").string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  test_support::ScratchDir scratch_;
};

// Killed with the change half-made (the counts moved, the record new or not
// yet): the next start brings the old vote back whole.
TEST_F(JournalDir, HalfMadeChangeIsRolledBackToTheOldVote) {
  const ChangeJournal journal = SampleChange();
  const std::string first = EncodeVoterRecord(MakeVoterRecord("Someone", "01-01-1999", 1));
  for (const std::string& record_on_disk : {journal.old_record, journal.new_record}) {
    Write(Path(".log"), first + record_on_disk);
    Write(Path(".tab"), std::string("\x04\x00\x04\x00", 4));
    Write(Path(".jnl"), EncodeChangeJournal(journal));
    EXPECT_TRUE(RecoverFromVoteJournal(base()).found);
    EXPECT_EQ(Read(Path(".log")), first + journal.old_record);
    EXPECT_EQ(Read(Path(".tab")), journal.tally_before);
    EXPECT_FALSE(fs::exists(Path(".jnl")));
  }
}

// A change that made a cut last record whole is undone to the byte, the
// voter file's length with it; the journal's kind byte may say anything.
TEST_F(JournalDir, ChangeOverACutLastRecordIsUndoneToTheByte) {
  const std::string first = EncodeVoterRecord(MakeVoterRecord("Someone", "01-01-1999", 1));
  const std::string cut = EncodeVoterRecord(MakeVoterRecord("Changer", "01-01-1999", 1)).substr(0, 40);
  ChangeJournal journal;
  journal.tally_length = 4;
  journal.tally_before = std::string("\x02\x00\x00\x00", 4);
  journal.voter_length = static_cast<std::int64_t>(first.size() + cut.size());
  journal.record_offset = static_cast<std::int64_t>(first.size());
  journal.old_record = cut;
  journal.new_record = EncodeVoterRecord(MakeVoterRecord("Changer", "02-02-1999", 2));
  for (const char kind_byte : {'3', '1', '\0'}) {
    std::string bytes = EncodeChangeJournal(journal);
    bytes[3] = kind_byte;
    Write(Path(".log"), first + journal.new_record);
    Write(Path(".tab"), std::string("\x01\x00\x01\x00", 4));
    Write(Path(".jnl"), bytes);
    const JournalRecovery recovery = RecoverFromVoteJournal(base());
    EXPECT_TRUE(recovery.found);
    EXPECT_EQ(recovery.note.empty(), kind_byte == '3') << recovery.note;
    EXPECT_EQ(Read(Path(".log")), first + cut);
    EXPECT_EQ(Read(Path(".tab")), journal.tally_before);
    EXPECT_FALSE(fs::exists(Path(".jnl")));
  }
}

// A journal of a kind a newer door wrote stops the run and is left, with the
// poll, as it is; one that only looks like a journal is removed.
TEST_F(JournalDir, UnknownKindStopsAndTouchesNothingButATornOneGoes) {
  const std::string voters = EncodeVoterRecord(MakeVoterRecord("Someone", "01-01-1999", 1));
  const std::string tally("\x01\x00\x00\x00", 4);
  Write(Path(".log"), voters);
  Write(Path(".tab"), tally);
  const std::string newer = "PWJ9" + std::string(60, '\x01');
  Write(Path(".jnl"), newer);
  try {
    RecoverFromVoteJournal(base());
    ADD_FAILURE() << "no failure";
  } catch (const UnknownJournalFault& failure) {
    EXPECT_NE(std::string(failure.what()).find("POLL.jnl (kind byte 0x39) checks as no kind"), std::string::npos)
        << failure.what();
  }
  EXPECT_EQ(Read(Path(".jnl")), newer);
  EXPECT_EQ(Read(Path(".log")), voters);
  EXPECT_EQ(Read(Path(".tab")), tally);
  for (const std::string& torn : std::vector<std::string>{"PW", "PWJ", "XWJ1", "PWJ9 from a later door",
                                                          EncodeChangeJournal(SampleChange()).substr(0, 30)}) {
    Write(Path(".jnl"), torn);
    EXPECT_TRUE(RecoverFromVoteJournal(base()).found) << torn;
    EXPECT_FALSE(fs::exists(Path(".jnl"))) << torn;
    EXPECT_EQ(Read(Path(".log")), voters);
    EXPECT_EQ(Read(Path(".tab")), tally);
  }
}

// A journal whose offsets or lengths reach past the files it would put
// back was never written by a vote on them (a planted one): it is torn, and
// nothing is written past the files' ends, however far it points.
TEST_F(JournalDir, JournalReachingPastTheFilesIsTornAndNothingIsWrittenPastThem) {
  const std::string voters = EncodeVoterRecord(MakeVoterRecord("Someone", "01-01-1999", 1));
  const std::string tally("\x01\x00\x00\x00", 4);
  constexpr std::int64_t kFar = std::int64_t{5} << 30;
  const auto vote = [](auto edit) {
    VoteJournal journal;
    journal.tally_existed = true;
    journal.tally_length = 4;
    journal.tally_before = std::string("\x01\x00\x00\x00", 4);
    journal.voter_length = 52;
    journal.record_offset = 52;
    journal.new_record = EncodeVoterRecord(MakeVoterRecord("Planted", "01-01-1999", 2));
    edit(journal);
    return EncodeVoteJournal(journal);
  };
  const auto change = [](auto edit) {
    ChangeJournal journal;
    journal.tally_length = 4;
    journal.tally_before = std::string("\x01\x00\x00\x00", 4);
    journal.record_offset = 0;
    journal.old_record = EncodeVoterRecord(MakeVoterRecord("Someone", "09-09-1999", 2));
    journal.new_record = journal.old_record;
    edit(journal);
    return EncodeChangeJournal(journal);
  };
  const struct {
    const char* name;
    std::string journal;
  } cases[] = {
      {"vote, record far out", vote([&](VoteJournal& j) { j.record_offset = kFar; })},
      {"vote, old bytes past the end", vote([&](VoteJournal& j) { j.voter_before = std::string(60, 'x'); })},
      {"vote, record two past the end", vote([&](VoteJournal& j) { j.record_offset = 104; })},
      {"change, record far out", change([&](ChangeJournal& j) { j.record_offset = kFar; })},
      {"change, record at the end's far side", change([&](ChangeJournal& j) { j.record_offset = 53; })},
      {"change, counts past the end", change([&](ChangeJournal& j) { j.tally_before = std::string(60, '\x7f'); })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(Path(".log"), voters);
    Write(Path(".tab"), tally);
    Write(Path(".jnl"), c.journal);
    const JournalRecovery recovery = RecoverFromVoteJournal(base());
    EXPECT_TRUE(recovery.found);
    EXPECT_NE(recovery.note.find("POLL.jnl reaches past the ends of the poll's voter and tally files"),
              std::string::npos)
        << recovery.note;
    EXPECT_FALSE(fs::exists(Path(".jnl")));
    EXPECT_EQ(Read(Path(".log")), voters);
    EXPECT_EQ(Read(Path(".tab")), tally);
  }
  // Within the files and one record: the vote a dead run began is undone as
  // ever, also where it filled out a short last record the check counts.
  const std::string short_record = voters.substr(0, 50);
  const struct {
    const char* name;
    std::string voters_before;
    std::string voters_left;
    std::string journal;
  } within[] = {
      {"after whole records", voters, voters + std::string(20, 'p'), vote([](VoteJournal&) {})},
      {"after a short record", short_record, short_record, vote([](VoteJournal& j) { j.voter_length = 50; })},
  };
  for (const auto& c : within) {
    SCOPED_TRACE(c.name);
    Write(Path(".log"), c.voters_left);
    Write(Path(".tab"), std::string("\x01\x00\x01\x00", 4));
    Write(Path(".jnl"), c.journal);
    EXPECT_EQ(RecoverFromVoteJournal(base()).note, "");
    EXPECT_EQ(Read(Path(".log")), c.voters_before);
    EXPECT_EQ(Read(Path(".tab")), tally);
  }
}

}  // namespace
}  // namespace pollwick
