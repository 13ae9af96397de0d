#include "booth/store/vote_store.h"
#include "booth/store/poll_lock.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "booth/store/little_endian.h"
#include "platform/base/fatal_error.h"
#include "platform/files/file_change_hook.h"
#include "tests/support/poll_bytes.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

// These runs have no caller: the lock is waited for in the kernel.
LockWaitUntilSignal no_caller;

namespace fs = std::filesystem;
using test_support::TallyBytes;

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// A poll in a fresh temporary directory; base() is its base name with the
// directory in front.
class PollDir : public testing::Test {
 protected:
  std::string base() const { return (dir_ / "POLL").string(); }
  std::string log() const { return VoterFileName(base()); }
  std::string tab() const { return TallyFileName(base()); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Record(const std::string& name, const std::string& date, int choice) {
    return test_support::VoterRecordBytes({name, date, choice});
  }

  test_support::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path();
};

TEST(VoterRecordBytes, LayoutIsNameDateAndLittleEndianChoice) {
  EXPECT_EQ(EncodeVoterRecord(MakeVoterRecord("John Smith", "12-21-1998", 3)),
            "John Smith" + Blanks(30) + "12-21-1998" + std::string("\x03\x00", 2));
  EXPECT_EQ(EncodeVoterRecord(MakeVoterRecord("A", "01-02-2003", 258)).substr(50), std::string("\x02\x01", 2));
  EXPECT_EQ(EncodeVoterRecord(MakeVoterRecord("A", "01-02-2003", -2)).substr(50), "\xFE\xFF");
  // A name of 41 characters keeps its first 40.
  const std::string long_name = std::string(40, 'N') + "X";
  EXPECT_EQ(EncodeVoterRecord(MakeVoterRecord(long_name, "01-02-2003", 1)).substr(0, 41), std::string(40, 'N') + "0");
  EXPECT_EQ(EncodeVoterRecord(MakeVoterRecord("A", "01-02-2003", 1)).size(), 52u);
}

TEST(VoterRecordBytes, DecodeReadsBackAndZeroFillsAShortTail) {
  const VoterRecord record = MakeVoterRecord("Ann Lee", "12-21-1998", -300);
  EXPECT_EQ(DecodeVoterRecord(EncodeVoterRecord(record)), record);
  const VoterRecord cut = DecodeVoterRecord("Ann");
  EXPECT_EQ(cut.name, "Ann" + std::string(37, '\0'));
  EXPECT_EQ(cut.date, std::string(10, '\0'));
  EXPECT_EQ(cut.choice, 0);
}

TEST(VoterRecordCount, RoundsHalfToEven) {
  const struct {
    std::int64_t length;
    std::int64_t records;
  } cases[] = {{0, 0},   {25, 0},  {26, 0},  {27, 1},  {52, 1},  {77, 1},          {78, 2},
               {104, 2}, {124, 2}, {130, 2}, {134, 3}, {182, 4}, {52 * 1000, 1000}};
  for (const auto& c : cases) EXPECT_EQ(VoterRecordCount(c.length), c.records) << c.length;
}

TEST_F(PollDir, FirstVoterOfANewPoll) {
  // The voter check makes no file: a check that fails after it leaves none.
  EXPECT_FALSE(HasVoted(base(), "Sysop"));
  EXPECT_FALSE(fs::exists(log()));
  EXPECT_FALSE(fs::exists(tab()));

  const VoteOutcome outcome = RecordVote(no_caller, base(), "Sysop", "12-21-1998", 2, 3);
  EXPECT_TRUE(outcome.recorded);
  EXPECT_EQ(outcome.counts, (std::vector<std::int16_t>{0, 1, 0}));
  ASSERT_EQ(outcome.voters.size(), 1u);
  EXPECT_EQ(outcome.voters[0], MakeVoterRecord("Sysop", "12-21-1998", 2));
  EXPECT_EQ(Read(log()), Record("Sysop", "12-21-1998", 2));
  EXPECT_EQ(Read(tab()), std::string("\0\0\1\0\0\0", 6));
  EXPECT_TRUE(HasVoted(base(), "Sysop"));
}

TEST_F(PollDir, VoterCheckComparesWholeNamesByteForByte) {
  const std::string long_name = "Bartholomew Fortescue-Wainwright The Third";  // 42
  ASSERT_GT(long_name.size(), 40u);
  Write(log(), Record("Alice Adams", "01-01-1999", 1) + Record("Bob Jones", "01-02-1999", 2) +
                   Record(long_name, "01-03-1999", 1) + Record("Carol", "01-04-1999", 2));
  const struct {
    std::string name;
    bool voted;
  } cases[] = {
      {"Alice Adams", true},  // first record
      {"Bob Jones", true},    // middle
      {"Carol", true},        // last
      {"BOB JONES", false},   // case differs
      {"bob jones", false},
      {"Bob", false},         // a prefix is not the name
      {"Bob Jones ", false},  // stored trailing blanks are dropped, the caller's are not
      {long_name, false},     // stored cut to 40, so the full name never matches
      {long_name.substr(0, 40), true},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasVoted(base(), c.name), c.voted) << '"' << c.name << '"';
}

TEST_F(PollDir, LongNameIsStoredCutAndNotFoundLater) {
  const std::string long_name = std::string(40, 'L') + "M";
  ASSERT_TRUE(RecordVote(no_caller, base(), long_name, "12-21-1998", 1, 2).recorded);
  EXPECT_EQ(Read(log()).substr(0, 40), std::string(40, 'L'));
  EXPECT_FALSE(HasVoted(base(), long_name));
  // A second visit is not recognised, as on every earlier version of the poll.
  EXPECT_TRUE(RecordVote(no_caller, base(), long_name, "12-22-1998", 1, 2).recorded);
}

// A voter file damaged at its end: the check counts n = length / 52 records,
// rounded half to even, and the new record is number n + 1, so the records the
// check saw are never overwritten and no phantom record appears between.
TEST_F(PollDir, DamagedVoterFileLength) {
  const struct {
    int whole;         // complete records in front
    std::size_t tail;  // bytes of a broken record after them
    std::size_t records_seen;
    std::size_t length_after;
  } cases[] = {
      {2, 20, 2, 156},  // short tail: overwritten by record 3
      {2, 26, 2, 156},  // 2.5 rounds to 2: the tail is not a record, record 3 replaces it
      {1, 26, 2, 156},  // 1.5 rounds to 2: the tail is record 2, kept; the new one is 3
      {2, 30, 3, 208},  // long tail: kept, new record after it
      {0, 45, 1, 104},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.whole) + " records + " + std::to_string(c.tail));
    std::string bytes;
    for (int i = 0; i < c.whole; ++i) bytes += Record("Voter " + std::to_string(i), "01-01-1999", 1);
    const std::string broken = Record("Dave", "01-05-1999", 2).substr(0, c.tail);
    Write(log(), bytes + broken);
    fs::remove(tab());

    // A tail that holds the whole name field still names its voter.
    EXPECT_EQ(HasVoted(base(), "Dave"), c.tail >= 40 && c.records_seen > static_cast<std::size_t>(c.whole));
    const VoteOutcome outcome = RecordVote(no_caller, base(), "Eve", "02-02-2000", 1, 2);
    ASSERT_TRUE(outcome.recorded);
    EXPECT_EQ(fs::file_size(log()), c.length_after);
    EXPECT_EQ(VoterRecordCount(static_cast<std::int64_t>(c.length_after)),
              static_cast<std::int64_t>(c.records_seen) + 1);
    // Every record of the file as it now stands, the new one last.
    ASSERT_EQ(outcome.voters.size(), c.length_after / 52);
    EXPECT_EQ(outcome.voters.back(), MakeVoterRecord("Eve", "02-02-2000", 1));
    const std::string after = Read(log());
    EXPECT_EQ(after.substr(0, 52 * static_cast<std::size_t>(c.whole)), bytes);
    EXPECT_EQ(after.substr(c.length_after - 52), Record("Eve", "02-02-2000", 1));
    if (c.length_after / 52 > static_cast<std::size_t>(c.whole) + 1) {
      // The kept tail, with the gap up to the new record read as zeros.
      EXPECT_EQ(after.substr(52 * static_cast<std::size_t>(c.whole), c.tail), broken);
      EXPECT_EQ(EncodeVoterRecord(outcome.voters[static_cast<std::size_t>(c.whole)]),
                after.substr(52 * static_cast<std::size_t>(c.whole), 52));
    }
  }
}

TEST_F(PollDir, TallyFile) {
  const struct {
    const char* name;
    bool exists;
    std::string before;
    int choice_count;
    int choice;
    std::string after;
    std::vector<std::int16_t> counts;
  } cases[] = {
      {"Missing", false, "", 3, 2, TallyBytes({0, 1, 0}), {0, 1, 0}},
      {"Empty", true, "", 2, 1, TallyBytes({1, 0}), {1, 0}},
      {"LongerThanPoll", true, TallyBytes({1, 2, 3, 4, 5}), 3, 1, TallyBytes({2, 2, 3, 4, 5}), {2, 2, 3}},
      {"ShorterThanPoll", true, TallyBytes({1, 2, 3}), 5, 5, TallyBytes({1, 2, 3, 0, 1}), {1, 2, 3, 0, 1}},
      {"HalfACount", true, std::string("\x05\x00\x07", 3), 2, 2, TallyBytes({5, 8}), {5, 8}},
      {"HighByte", true, TallyBytes({255, 256}), 2, 2, TallyBytes({255, 257}), {255, 257}},
      {"HeldAtTop", true, TallyBytes({32767, 4}), 2, 1, TallyBytes({32767, 4}), {32767, 4}},
      {"BelowTop", true, TallyBytes({32766, 4}), 2, 1, TallyBytes({32767, 4}), {32767, 4}},
      {"DamagedNegative", true, TallyBytes({-3, 0}), 2, 1, TallyBytes({-2, 0}), {-2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(log());
    fs::remove(tab());
    if (c.exists) Write(tab(), c.before);
    const VoteOutcome outcome = RecordVote(no_caller, base(), "Sysop", "12-21-1998", c.choice, c.choice_count);
    EXPECT_TRUE(outcome.recorded);
    EXPECT_EQ(outcome.counts, c.counts);
    EXPECT_EQ(Read(tab()), c.after);
  }
}

// The check reads a damaged last record as the reports do: its missing bytes
// as 0, so the name field it shows is the name the check compares.
TEST_F(PollDir, VoterCheckReadsACutRecordFilledOutWithZeros) {
  const std::string cut = Record("Dave", "01-05-1999", 2).substr(0, 30);
  Write(log(), Record("Alice", "01-01-1999", 1) + cut);
  const std::string shown = cut + std::string(10, '\0');
  EXPECT_TRUE(HasVoted(base(), shown));
  EXPECT_FALSE(HasVoted(base(), "Dave"));
  EXPECT_FALSE(HasVoted(base(), cut));
  const VoteOutcome outcome = RecordVote(no_caller, base(), shown, "02-02-2000", 1, 2);
  EXPECT_FALSE(outcome.recorded);
  ASSERT_EQ(outcome.voters.size(), 2u);
  EXPECT_EQ(outcome.voters[1].name, shown);
  EXPECT_EQ(fs::file_size(log()), 82u);
}

TEST_F(PollDir, AlreadyRecordedNameWritesNothing) {
  const std::string voters = Record("Alice", "01-01-1999", 1) + Record("Bob", "01-02-1999", 2);
  Write(log(), voters);
  Write(tab(), TallyBytes({1, 1}));
  const VoteOutcome outcome = RecordVote(no_caller, base(), "Bob", "12-21-1998", 1, 3);
  EXPECT_FALSE(outcome.recorded);
  EXPECT_EQ(outcome.counts, (std::vector<std::int16_t>{1, 1, 0}));
  ASSERT_EQ(outcome.voters.size(), 2u);
  EXPECT_EQ(outcome.voters[1], MakeVoterRecord("Bob", "01-02-1999", 2));
  EXPECT_EQ(Read(log()), voters);
  EXPECT_EQ(Read(tab()), TallyBytes({1, 1}));

  fs::remove(tab());
  bool reports_written = false;
  EXPECT_FALSE(RecordVote(no_caller, base(), "Alice", "12-21-1998", 1, 2, [&](const VoteOutcome&) {
                 reports_written = true;
               }).recorded);
  EXPECT_FALSE(fs::exists(tab()));
  EXPECT_FALSE(reports_written);
}

// The record cannot be written (here: the disk is full for this process): the
// count goes back, so the caller is neither counted nor recorded.
TEST_F(PollDir, VoteThatCannotBeRecordedWholeLeavesThePollAsItWas) {
  std::string voters;
  for (int i = 0; i < 20; ++i) voters += Record("Voter " + std::to_string(i), "01-01-1999", 1);
  voters += std::string(10, 'x');  // a damaged tail the new record would overwrite
  Write(log(), voters);
  Write(tab(), TallyBytes({5, 3}));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(voters.size() + 20), static_cast<rlim_t>(voters.size() + 20)};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      RecordVote(no_caller, base(), "Newcomer", "02-02-1999", 2, 2);
    } catch (const DoorFailure&) {
      _exit(0);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was not reported";
  EXPECT_EQ(Read(tab()), TallyBytes({5, 3}));
  EXPECT_EQ(Read(log()), voters);
  EXPECT_FALSE(HasVoted(base(), "Newcomer"));
}

// The process "dies" at a chosen file change: the hook throws this, which no
// handler of the store catches, so the files stay as that instant left them.
struct Died {};
int g_file_changes = 0;
int g_die_at = 0;  // 0: count only
void CountOrDie() {
  if (++g_file_changes == g_die_at) throw Died{};
}

// Runs one vote with the hook in place; false when it died.
bool VoteUntilChange(int die_at, const std::string& base, const std::string& name, int choice) {
  g_file_changes = 0;
  g_die_at = die_at;
  SetFileChangeHook(CountOrDie);
  bool whole = true;
  try {
    RecordVote(no_caller, base, name, "12-21-1998", choice, 2);
  } catch (const Died&) {
    whole = false;
  }
  SetFileChangeHook(nullptr);
  return whole;
}

// What a reader of the poll was given: the counts and each record's choice.
struct PollSeen {
  std::vector<std::int16_t> counts;
  std::vector<std::int16_t> choices;
};

// The first two counts of a tally file and the choices of a voter file.
PollSeen SeenIn(const std::string& tally, const std::string& voters) {
  PollSeen seen;
  for (std::size_t at = 0; at < 4; at += 2) seen.counts.push_back(DecodeInt16(std::string_view(tally).substr(at)));
  for (std::size_t at = 0; at < voters.size(); at += 52) {
    seen.choices.push_back(DecodeVoterRecord(voters.substr(at)).choice);
  }
  return seen;
}

std::vector<std::int16_t> ChoicesOf(const VoterRecords& voters) {
  std::vector<std::int16_t> choices;
  for (std::size_t i = 0; i < voters.size(); ++i) choices.push_back(voters[i].choice);
  return choices;
}

// Bob's vote dies at each of its file changes in turn. Whichever way the poll
// is read next, the vote is first rolled back (or, its record whole, kept),
// so the counts read match the records.
TEST_F(PollDir, EveryReaderRollsBackAVoteADeadRunLeftHalfRecorded) {
  const struct {
    const char* name;
    std::function<PollSeen()> read;
  } readers[] = {
      {"ReadTally",
       [&] {
         return PollSeen{*ReadTally(no_caller, base(), 2), SeenIn(Read(tab()), Read(log())).choices};
       }},
      {"CheckVoter",
       [&] {
         const VoterCheck check = CheckVoter(no_caller, base(), "Bob");
         PollSeen seen = SeenIn(Read(tab()), Read(log()));
         EXPECT_EQ(check == VoterCheck::kHasVoted, seen.choices.size() == 2);
         return seen;
       }},
      {"ReadPollUnderLock",
       [&] {
         PollSeen seen;
         EXPECT_TRUE(ReadPollUnderLock(no_caller, base(), 2, [&](const VoteOutcome& poll) {
           seen = PollSeen{poll.counts, ChoicesOf(poll.voters)};
         }));
         return seen;
       }},
      {"RecordVote",
       [&] {
         const VoteOutcome outcome = RecordVote(no_caller, base(), "Carol", "12-22-1998", 1, 2);
         return PollSeen{outcome.counts, ChoicesOf(outcome.voters)};
       }},
  };
  const auto start_poll = [&] {
    Write(log(), Record("Alice", "12-20-1998", 1));
    Write(tab(), TallyBytes({1, 0}));
    fs::remove(JournalFileName(base()));
  };
  start_poll();
  ASSERT_TRUE(VoteUntilChange(0, base(), "Bob", 2));
  const int changes = g_file_changes;
  for (const auto& reader : readers) {
    for (int die_at = 1; die_at <= changes; ++die_at) {
      SCOPED_TRACE(std::string(reader.name) + " after a vote that died at file change " + std::to_string(die_at));
      start_poll();
      ASSERT_FALSE(VoteUntilChange(die_at, base(), "Bob", 2));
      const PollSeen seen = reader.read();
      std::vector<std::int16_t> counted(2, 0);
      for (const std::int16_t choice : seen.choices) ++counted.at(static_cast<std::size_t>(choice - 1));
      EXPECT_EQ(seen.counts, counted);
      EXPECT_FALSE(fs::exists(JournalFileName(base())));
    }
  }
}

// The caller's first record is rewritten in place and one vote moves; a later
// record of the same name, the other records and a count past the poll's
// choices stay as they are; the same choice again writes nothing.
TEST_F(PollDir, ChangedVoteMovesOneCountAndRewritesTheFirstRecordInPlace) {
  const std::string before = Record("Alice", "01-01-1999", 2) + Record("Bob", "01-02-1999", 1) +
                             Record("Carol", "01-03-1999", 1) + Record("Bob", "01-04-1999", 2);
  Write(log(), before);
  Write(tab(), std::string("\x02\x00\x02\x00\x00\x00\x07\x00", 8));
  int reports = 0;
  const auto report = [&](const VoteOutcome&) { ++reports; };

  const VoteOutcome same = ChangeVote(no_caller, base(), "Bob", "12-24-2026", 1, 3, report);
  EXPECT_TRUE(same.recorded);
  EXPECT_EQ(same.counts, (std::vector<std::int16_t>{2, 2, 0}));
  EXPECT_EQ(Read(log()), before);
  EXPECT_EQ(reports, 0);

  const VoteOutcome changed = ChangeVote(no_caller, base(), "Bob", "12-24-2026", 3, 3, report);
  EXPECT_EQ(changed.counts, (std::vector<std::int16_t>{1, 2, 1}));
  EXPECT_EQ(Read(tab()), std::string("\x01\x00\x02\x00\x01\x00\x07\x00", 8));
  EXPECT_EQ(Read(log()), Record("Alice", "01-01-1999", 2) + Record("Bob", "12-24-2026", 3) +
                             Record("Carol", "01-03-1999", 1) + Record("Bob", "01-04-1999", 2));
  EXPECT_EQ(changed.voters.size(), 4u);
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(fs::exists(JournalFileName(base())));
  const std::optional<RecordedVote> found = FindRecordedVote(no_caller, base(), "Bob");
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->voted);
  EXPECT_EQ(found->choice, 3);

  // A caller no longer recorded gets a new vote.
  const VoteOutcome fresh = ChangeVote(no_caller, base(), "Dave", "12-24-2026", 2, 3);
  EXPECT_EQ(fresh.counts, (std::vector<std::int16_t>{1, 3, 1}));
  EXPECT_EQ(fresh.voters.back(), MakeVoterRecord("Dave", "12-24-2026", 2));
}

TEST_F(PollDir, FileErrorsNameTheFile) {
  // A directory where the voter file should be cannot be read as one.
  fs::create_directory(log());
  try {
    HasVoted(base(), "Sysop");
    FAIL() << "no DoorFailure";
  } catch (const DoorFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find(log()), std::string::npos) << failure.what();
  }
  EXPECT_THROW(RecordVote(no_caller, base(), "Sysop", "12-21-1998", 1, 2), DoorFailure);

  // A poll in a directory that is not there has no voter yet; recording fails.
  const std::string missing_dir = (dir_ / "nowhere" / "POLL").string();
  EXPECT_FALSE(HasVoted(missing_dir, "Sysop"));
  try {
    RecordVote(no_caller, missing_dir, "Sysop", "12-21-1998", 1, 2);
    FAIL() << "no DoorFailure";
  } catch (const DoorFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("nowhere"), std::string::npos) << failure.what();
  }
}

TEST_F(PollDir, ChoiceOutsideThePollIsRefused) {
  EXPECT_THROW(RecordVote(no_caller, base(), "Sysop", "12-21-1998", 0, 2), std::invalid_argument);
  EXPECT_THROW(RecordVote(no_caller, base(), "Sysop", "12-21-1998", 3, 2), std::invalid_argument);
  EXPECT_FALSE(fs::exists(tab()));
}

// Sixteen nodes vote in the same poll at the same moment, some under the same
// name: every distinct name is recorded once and no count is lost.
TEST_F(PollDir, NodesVotingAtOnce) {
  constexpr int kNodes = 16;
  constexpr int kNames = 10;
  int release[2];
  ASSERT_EQ(::pipe(release), 0);
  std::vector<pid_t> children;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(release[1]);
      char byte;
      while (::read(release[0], &byte, 1) < 0) {}  // returns 0 when the parent closes its end
      int code = 1;
      try {
        const VoteOutcome outcome =
            RecordVote(no_caller, base(), "Caller " + std::to_string(node % kNames), "12-21-1998", node % 3 + 1, 3);
        code = outcome.recorded ? 0 : 2;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "node %d: %s\n", node, e.what());
      }
      std::_Exit(code);
    }
    children.push_back(pid);
  }
  ::close(release[0]);
  ::close(release[1]);  // all nodes go

  int recorded = 0, turned_away = 0;
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 0) ++recorded;
    if (WEXITSTATUS(status) == 2) ++turned_away;
  }
  EXPECT_EQ(recorded, kNames);
  EXPECT_EQ(turned_away, kNodes - kNames);

  const std::string log_bytes = Read(log());
  ASSERT_EQ(log_bytes.size(), 52u * kNames);
  std::map<std::string, int> names;
  std::map<int, int> per_choice;
  for (std::size_t offset = 0; offset < log_bytes.size(); offset += 52) {
    const VoterRecord record = DecodeVoterRecord(std::string_view(log_bytes).substr(offset, 52));
    ++names[record.name];
    ++per_choice[record.choice];
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kNames));
  for (const auto& [name, times] : names) EXPECT_EQ(times, 1) << name;

  const std::string tally = Read(tab());
  ASSERT_EQ(tally.size(), 6u);
  int sum = 0;
  for (int choice = 1; choice <= 3; ++choice) {
    const int count = static_cast<unsigned char>(tally[2 * (choice - 1)]) |
                      static_cast<unsigned char>(tally[2 * (choice - 1) + 1]) << 8;
    EXPECT_EQ(count, per_choice[choice]) << "choice " << choice;
    sum += count;
  }
  EXPECT_EQ(sum, kNames);
}

}  // namespace
}  // namespace pollwick
