// A vote that can be changed (/C), for a single poll and in a booth; a
// journal of a kind this door does not know; /R over several polls.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/door_process.h"

#ifndef POLLWICK_CRASH_BINARY
#error "POLLWICK_CRASH_BINARY must name the door built with the crash hook"
#endif

namespace pollwick::process_testing {
namespace {

const std::string kQuestion = "Change your vote? (Y/N) ";

PollSetup ThreeChoices(const std::string& base = "poll") {
  return BoothPoll(base, "Poll " + base, {"Yes", "No", "Maybe"});
}

// 100 voters; the one at `at` is `name` with choice 1.
std::vector<Vote> HundredVoters(const std::string& name, std::size_t at) {
  std::vector<Vote> votes;
  votes.reserve(100);
  for (int i = 0; i < 100; ++i) votes.push_back({"Voter " + std::to_string(i), "03-04-1999", i % 3 + 1});
  votes[at] = {name, "05-06-1999", 1};
  return votes;
}

std::vector<int> CountsOf(const std::vector<Vote>& votes) {
  std::vector<int> counts(3, 0);
  for (const Vote& vote : votes) ++counts[static_cast<std::size_t>(vote.choice - 1)];
  return counts;
}

TEST(ChangeVote, SysopChangesFromOneToThreeInAPollOfAHundred) {
  ScratchDir dir;
  const PollSetup poll = ThreeChoices();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  std::vector<Vote> votes = HundredVoters("Sysop", 40);
  dir.Write(poll.VoterFile(), VoterFileBytes(votes));
  dir.Write(poll.TallyFile(), TallyBytes(CountsOf(votes)));
  dir.WriteLines("poll.asc", {"The poll"});

  DoorProcess door(dir, {.args = {"poll.cfg", "/C", "/L"}});
  ASSERT_TRUE(door.WaitForSysop(kQuestion));
  PumpFor(kPromptSettle);
  // Other keys are ignored; Y shows the ballot again.
  door.sysop().Send("x");
  door.sysop().Send("Y");
  ASSERT_TRUE(door.WaitForSysop(Color(0, 7) + " Yes   "));
  for (const char* item : {" No    ", " Maybe "}) {
    door.sysop().Send("\x1b[B");
    ASSERT_TRUE(door.WaitForSysop(Color(0, 7) + item));
  }
  door.sysop().Send("\r");
  ASSERT_TRUE(door.WaitForSysop("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.Stderr(), "");

  const std::vector<int> before = CountsOf(votes);
  votes[40] = {"Sysop", TodayDate(), 3};
  EXPECT_TRUE(SameBytes(dir.Read(poll.VoterFile()).value_or(""), VoterFileBytes(votes)));
  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({before[0] - 1, before[1], before[2] + 1}));
  EXPECT_FALSE(dir.Exists("poll.jnl"));
  // The reports were rewritten with the new counts.
  EXPECT_NE(dir.Read(poll.log_plain).value_or("").find("Sysop"), std::string::npos);
}

// Waits for text on the sysop's screen; false, without a failure, when the
// door ends first (it was killed before it got there).
bool ShownUnlessKilled(DoorProcess& door, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (door.sysop().master().Find(text)) return true;
    if (door.Ended()) return false;
    PumpStreams(Milliseconds(10));
  }
  ADD_FAILURE() << "neither shown nor ended: " << text;
  return false;
}

// The voter file before and after Sysop's change from 1 to 3, with the counts.
struct ChangeLayout {
  const char* label;
  std::string before;
  std::vector<int> counts_before;
  std::string after;
  std::vector<int> counts_after;
};

void PrintTo(const ChangeLayout& layout, std::ostream* out) { *out << layout.label; }

ChangeLayout SysopAmongAHundred() {
  const std::vector<Vote> before = HundredVoters("Sysop", 40);
  std::vector<Vote> after = before;
  after[40] = {"Sysop", TodayDate(), 3};
  return {"AmongAHundred", VoterFileBytes(before), CountsOf(before), VoterFileBytes(after), CountsOf(after)};
}

// Sysop's record is the last, cut within its date: a record of no choice,
// which the change makes whole.
ChangeLayout SysopsRecordCutShort() {
  std::vector<Vote> others = HundredVoters("Voter 99", 99);
  others.pop_back();
  const std::string cut = VoterFileBytes({{"Sysop", "05-06-1999", 1}}).substr(0, 45);
  std::vector<Vote> after = others;
  after.push_back({"Sysop", TodayDate(), 3});
  return {"CutLastRecord", VoterFileBytes(others) + cut, CountsOf(others), VoterFileBytes(after), CountsOf(after)};
}

class ChangeKilled : public testing::TestWithParam<ChangeLayout> {};

// The real door, killed at each of its file changes in turn while Sysop
// changes from 1 to 3 (a test build with a hook in the file layer); then a
// /R run takes the lock and rolls back whatever the kill left. Sysop's vote
// is the old one or the new one, whole, and every count equals its records.
TEST_P(ChangeKilled, AtEveryFileChangeTheOldOrTheNewVoteStands) {
  const ChangeLayout& layout = GetParam();
  constexpr int kAtOnce = 8;
  constexpr int kMostChanges = 120;
  const PollSetup poll = ThreeChoices();
  bool completed = false;
  int killed = 0;
  int old_kept = 0;
  int journals_left = 0;
  for (int first = 1; !completed && first < kMostChanges; first += kAtOnce) {
    std::vector<std::unique_ptr<ScratchDir>> dirs;
    std::vector<std::unique_ptr<DoorProcess>> doors;
    for (int k = first; k < first + kAtOnce; ++k) {
      auto& dir = dirs.emplace_back(std::make_unique<ScratchDir>());
      dir->WriteLines("poll.cfg", poll.ConfigLines());
      dir->Write(poll.VoterFile(), layout.before);
      dir->Write(poll.TallyFile(), TallyBytes(layout.counts_before));
      doors.push_back(
          std::make_unique<DoorProcess>(*dir, DoorSetup{.args = {"poll.cfg", "/L", "/C"},
                                                        .program = POLLWICK_CRASH_BINARY,
                                                        .environment = {"POLLWICK_CRASH_AT=" + std::to_string(k)}}));
    }
    // Each door that is still there is taken through the change.
    for (auto& door : doors) {
      if (!ShownUnlessKilled(*door, kQuestion)) continue;
      PumpFor(kPromptSettle);
      door->sysop().Send("y");
      if (!ShownUnlessKilled(*door, Color(0, 7) + " Yes   ")) continue;
      door->sysop().Send("\x1b[B\x1b[B\r");
    }
    for (std::size_t i = 0; i < doors.size(); ++i) {
      SCOPED_TRACE("killed at file change " + std::to_string(first + static_cast<int>(i)));
      const int code = doors[i]->WaitExit();
      if (code == 0) {
        completed = true;
      } else {
        ASSERT_EQ(code, -9) << Printable(doors[i]->Stderr());
        ++killed;
      }
      const ScratchDir& dir = *dirs[i];
      journals_left += dir.Exists("poll.jnl") ? 1 : 0;
      DoorProcess rebuild(dir, {.args = {"poll.cfg", "/R"}, .sysop_pty = false});
      ASSERT_EQ(rebuild.WaitExit(), 0) << Printable(rebuild.Stderr());
      const std::string voters = dir.Read(poll.VoterFile()).value_or("");
      const bool old_vote = voters == layout.before;
      EXPECT_TRUE(old_vote || voters == layout.after) << "neither the old vote nor the new one";
      EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes(old_vote ? layout.counts_before : layout.counts_after));
      EXPECT_FALSE(dir.Exists("poll.jnl"));
      old_kept += old_vote ? 1 : 0;
    }
  }
  EXPECT_TRUE(completed) << "no run got through without being killed";
  // The journal, both files and the four reports: many places to die.
  EXPECT_GT(killed, 12);
  EXPECT_GT(old_kept, 3);
  EXPECT_GT(journals_left, 0) << "no kill fell inside the change";
  std::printf("%s: change killed %d times, %d journals left, the old vote kept %d times\n", layout.label, killed,
              journals_left, old_kept);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ChangeKilled, testing::Values(SysopAmongAHundred(), SysopsRecordCutShort()),
                         [](const auto& test) { return std::string(test.param.label); });

// In a booth the question stands where the results page asks for a key; N
// and Enter go back to the menu with nothing changed.
TEST(ChangeVote, InABoothTheResultsPageAsksAndNoLeavesTheVote) {
  ScratchDir dir;
  const PollSetup first = ThreeChoices("first");
  const PollSetup second = ThreeChoices("second");
  dir.WriteLines("first.cfg", first.ConfigLines());
  dir.WriteLines("second.cfg", second.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Jane Caller", "Springfield", false));
  const std::string voters = VoterFileBytes({{"Early Bird", "01-01-1999", 2}, {"Jane Caller", "01-02-1999", 2}});
  dir.Write(second.VoterFile(), voters);
  dir.Write(second.TallyFile(), TallyBytes({0, 2, 0}));

  DoorProcess door(dir, {.args = {"first.cfg", "second.cfg", "/c"}, .caller = CallerLine::kPty});
  const auto type = [&](const std::string& keys) {
    PumpFor(kPromptSettle);
    door.caller().Send(keys);
  };
  for (const char* answer : {"n", "\r", "y"}) {
    SCOPED_TRACE(answer == std::string("\r") ? "Enter" : answer);
    ASSERT_TRUE(door.WaitForCaller("Select a poll, or press Enter to leave: "));
    type("2\r");
    ASSERT_TRUE(door.WaitForCaller("\r\nYour vote: 2) No\r\n" + kQuestion));
    type(answer);
  }
  ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
  EXPECT_EQ(dir.Read(second.VoterFile()), voters);
  type("1\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  ASSERT_TRUE(door.WaitForCaller("Select a poll, or press Enter to leave: "));
  type("\r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.caller().Received().find("Press a key"), std::string::npos);
  EXPECT_EQ(dir.Read(second.VoterFile()),
            VoterFileBytes({{"Early Bird", "01-01-1999", 2}, {"Jane Caller", TodayDate(), 1}}));
  EXPECT_EQ(dir.Read(second.TallyFile()), TallyBytes({1, 1, 0}));
}

// A journal with the journal's mark and a kind from a newer door: the run
// stops with 10 and one line, and the poll and the journal stay as they are.
TEST(ChangeVote, JournalOfAnUnknownKindStopsTheRunAndTouchesNothing) {
  ScratchDir dir;
  const PollSetup poll = ThreeChoices();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Jane Caller", "Springfield", false));
  const std::string voters = VoterFileBytes({{"Early Bird", "01-01-1999", 2}});
  const std::string journal = std::string("PWJ7") + std::string(60, '\x01');
  dir.Write(poll.VoterFile(), voters);
  dir.Write(poll.TallyFile(), TallyBytes({0, 1, 0}));
  dir.Write("poll.jnl", journal);

  DoorProcess door(dir, {.args = {"poll.cfg", "/C"}, .caller = CallerLine::kPty});
  EXPECT_EQ(door.WaitExit(), 10);
  EXPECT_TRUE(door.Stderr().starts_with("pollwick: journal poll.jnl (kind byte 0x37) checks as no kind of journal"))
      << door.Stderr();
  EXPECT_EQ(std::count(door.Stderr().begin(), door.Stderr().end(), '\n'), 1);
  EXPECT_EQ(dir.Read("poll.jnl"), journal);
  EXPECT_EQ(dir.Read(poll.VoterFile()), voters);
  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({0, 1, 0}));
  EXPECT_FALSE(dir.Exists(poll.log_plain));
}

TEST(RebuildReports, EveryPollOfABoothGetsItsReports) {
  ScratchDir dir;
  const PollSetup first = ThreeChoices("first");
  const PollSetup second = ThreeChoices("second");
  dir.WriteLines("first.cfg", first.ConfigLines());
  dir.WriteLines("second.cfg", second.ConfigLines());
  dir.Write(first.VoterFile(), VoterFileBytes({{"Ann", "01-01-1999", 3}}));
  dir.Write(first.TallyFile(), TallyBytes({0, 0, 1}));
  dir.Write(second.VoterFile(), VoterFileBytes({{"Bob", "01-01-1999", 1}}));
  dir.Write(second.TallyFile(), TallyBytes({1, 0, 0}));

  DoorProcess door(dir, {.args = {"first.cfg", "second.cfg", "/R"}, .sysop_pty = false});
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.Stderr(), "");
  EXPECT_NE(dir.Read(first.log_plain).value_or("").find("Ann"), std::string::npos);
  EXPECT_NE(dir.Read(second.log_plain).value_or("").find("Bob"), std::string::npos);
  EXPECT_EQ(dir.Read(first.log_plain).value_or("").find("Bob"), std::string::npos);
}

}  // namespace
}  // namespace pollwick::process_testing
