// Journals a dead run left, found by the next run's voter check: each is
// settled as the kind its fields and checksum check as, whatever its kind
// byte holds, and the sysop is told when the byte said otherwise. A journal
// of no kind this door knows stops a single poll and, in a booth, closes
// only its own poll.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

const std::string kPlainBallotReady = "Select a Number: ";

// The files a dead run left, and what the poll holds once the journal is settled.
struct LeftBehind {
  const char* label;
  std::string voters;
  std::string tally;
  std::string journal;
  std::string settled_voters;
  std::string settled_tally;
  const char* read_as;
};

void PrintTo(const LeftBehind& left, std::ostream* out) { *out << left.label; }

const std::string kEarlier = VoterFileBytes({{"Earlier Caller", "01-01-2000", 2}});

// A new vote killed after its count was written, before its record was.
LeftBehind HalfRecordedVote() {
  VoteJournalFields journal;
  journal.tally_existed = true;
  journal.tally_length = 4;
  journal.tally_before = TallyBytes({0, 1});
  journal.voter_length = kRecordBytes;
  journal.record_offset = kRecordBytes;
  journal.new_record = VoterFileBytes({{"Other Caller", "02-02-2000", 1}});
  return {"Vote",
          kEarlier + journal.new_record.substr(0, 30),
          TallyBytes({1, 1}),
          VoteJournalBytes(journal),
          kEarlier,
          TallyBytes({0, 1}),
          "a vote"};
}

// A change of an earlier door's kind (without the voter file's length), the
// journal as that door's encoder wrote it: the change of the earlier
// caller's vote from 2 to 1, made whole before the run died.
LeftBehind EarlierDoorsChange() {
  return {"ChangeOfAnEarlierDoor",
          VoterFileBytes({{"Earlier Caller", "02-02-2000", 1}}),
          TallyBytes({1, 0}),
          FixtureBytes("change_journal_kind_2", "poll.jnl").value_or(""),
          kEarlier,
          TallyBytes({0, 1}),
          "a changed vote"};
}

// A change that made a cut last record whole: undone to the byte.
LeftBehind ChangeOverACutRecord() {
  const std::string cut = VoterFileBytes({{"Cut Caller", "01-01-2000", 2}}).substr(0, 40);
  ChangeJournalFields journal;
  journal.tally_length = 4;
  journal.tally_before = TallyBytes({0, 1});
  journal.voter_length = static_cast<std::int64_t>(kEarlier.size() + cut.size());
  journal.record_offset = kRecordBytes;
  journal.old_record = cut;
  journal.new_record = VoterFileBytes({{"Cut Caller", "02-02-2000", 1}});
  return {"ChangeOverACutRecord", kEarlier + journal.new_record,
          TallyBytes({1, 1}),     ChangeJournalBytes(journal),
          kEarlier + cut,         TallyBytes({0, 1}),
          "a changed vote"};
}

class JournalSettling : public ::testing::TestWithParam<LeftBehind> {};

// The kind byte set to its own value, each other kind this door knows, and
// bytes of no kind: the poll is settled the same way each time.
TEST_P(JournalSettling, SettledAsItsKindWhateverItsKindByte) {
  const LeftBehind& left = GetParam();
  ASSERT_GT(left.journal.size(), 3u);
  for (const char kind_byte : {'1', '2', '3', '\0', '9', '\x7f', '\xff'}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(kind_byte)));
    ScratchDir dir;
    PollSetup poll;
    poll.choices = {"Yes", "No"};
    dir.WriteLines("poll.cfg", poll.ConfigLines());
    dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Jane Caller", "Springfield", false));
    std::string journal = left.journal;
    const bool own_byte = journal[3] == kind_byte;
    journal[3] = kind_byte;
    dir.Write(poll.VoterFile(), left.voters);
    dir.Write(poll.TallyFile(), left.tally);
    dir.Write("poll.jnl", journal);

    DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
    ASSERT_TRUE(door.WaitForCaller(kPlainBallotReady));
    EXPECT_EQ(dir.Read(poll.VoterFile()), left.settled_voters);
    EXPECT_EQ(dir.Read(poll.TallyFile()), left.settled_tally);
    EXPECT_FALSE(dir.Exists("poll.jnl"));
    door.caller().HangUp();
    EXPECT_EQ(door.WaitExit(), 3);
    const std::string note = std::string("pollwick: journal poll.jnl: kind byte ") + "0x" +
                             "0123456789abcdef"[static_cast<unsigned char>(kind_byte) >> 4] +
                             "0123456789abcdef"[static_cast<unsigned char>(kind_byte) & 0xf] + " read as " +
                             left.read_as + "\n";
    EXPECT_EQ(door.Stderr().find(note) != std::string::npos, !own_byte) << door.Stderr();
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, JournalSettling,
                         ::testing::Values(HalfRecordedVote(), EarlierDoorsChange(), ChangeOverACutRecord()),
                         [](const auto& test) { return std::string(test.param.label); });

// A journal of no kind this door knows in one poll of a booth: that poll is
// closed with the reason, the others are voted in, and the journal and its
// poll are left as they are.
TEST(JournalSettlingBooth, JournalOfNoKnownKindClosesOnlyItsPoll) {
  ScratchDir dir;
  PollSetup first;
  first.base_name = "first";
  first.title = "Best door game?";
  first.tabulation_ansi = "first-tab.ans";
  first.tabulation_plain = "first-tab.txt";
  first.log_ansi = "first-log.ans";
  first.log_plain = "first-log.txt";
  first.choices = {"Yes", "No"};
  PollSetup second = first;
  second.base_name = "second";
  second.title = "Shall we add a chat room?";
  second.tabulation_ansi = "second-tab.ans";
  second.tabulation_plain = "second-tab.txt";
  second.log_ansi = "second-log.ans";
  second.log_plain = "second-log.txt";
  dir.WriteLines("first.cfg", first.ConfigLines());
  dir.WriteLines("second.cfg", second.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Jane Caller", "Springfield", false));
  const std::string journal = "PWJ9" + std::string(60, '\x01');
  dir.Write(second.VoterFile(), kEarlier);
  dir.Write(second.TallyFile(), TallyBytes({0, 1}));
  dir.Write("second.jnl", journal);

  DoorProcess door(dir, {.args = {"first.cfg", "second.cfg"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller(" 2) Shall we add a chat room? (closed)\r\n"));
  ASSERT_TRUE(door.WaitForCaller("Select a poll, or press Enter to leave: "));
  PumpFor(Milliseconds(150));
  door.caller().Send("1\r");
  ASSERT_TRUE(door.WaitForCaller(kPlainBallotReady));
  PumpFor(Milliseconds(150));
  door.caller().Send("2\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  ASSERT_TRUE(door.WaitForCaller("Select a poll, or press Enter to leave: "));
  PumpFor(Milliseconds(150));
  door.caller().Send("\r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(dir.Read(first.TallyFile()), TallyBytes({0, 1}));
  EXPECT_EQ(dir.Read("second.jnl"), journal);
  EXPECT_EQ(dir.Read(second.VoterFile()), kEarlier);
  EXPECT_EQ(dir.Read(second.TallyFile()), TallyBytes({0, 1}));
  EXPECT_NE(door.Stderr().find("pollwick: config file second.cfg, journal second.jnl (kind byte 0x39) checks as no "
                               "kind of journal this door knows"),
            std::string::npos)
      << door.Stderr();
  EXPECT_NE(door.Stderr().find("; the poll is closed\n"), std::string::npos) << door.Stderr();
}

}  // namespace
}  // namespace pollwick::process_testing
