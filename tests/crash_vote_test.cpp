// The door is killed at every file-changing call of a vote in turn (a test
// build of the door with a hook in the file layer), then the next caller
// votes. Whatever the instant, the poll stays whole: as many records as the
// counts add up to, no name twice, the killed caller counted at most once, no
// temporary left, and the next vote works.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/door_process.h"

#ifndef POLLWICK_CRASH_BINARY
#error "POLLWICK_CRASH_BINARY must name the door built with the crash hook"
#endif

namespace pollwick::process_testing {
namespace {

namespace fs = std::filesystem;

constexpr int kTrialsAtOnce = 8;
// Far more file changes than one run makes; reaching it means the hook or
// the loop is broken.
constexpr int kMostChanges = 200;
const std::vector<Vote> kEarlier{{"Alice", "01-01-1999", 1}, {"Bob", "01-02-1999", 2}, {"Carol", "01-03-1999", 1}};

PollSetup Poll() {
  PollSetup poll;
  poll.choices = {"Yes", "No"};
  return poll;
}

// One door of a batch, taken through its ballot to its end.
struct DoorRun {
  std::unique_ptr<DoorProcess> door;
  bool remote = false;
  int step = 0;  // 0 before the ballot, 1 ballot seen, 2 digit sent, 3 Enter sent
  std::chrono::steady_clock::time_point seen{};
  int code = 0;

  Stream& Screen() { return remote ? door->caller().master() : door->sysop().master(); }
  void Send(std::string_view keys) { remote ? door->caller().Send(keys) : door->sysop().Send(keys); }
  void Advance() {
    const std::string& received = Screen().Received();
    const auto now = std::chrono::steady_clock::now();
    if (step == 0 && received.find(remote ? "Select a Number: " : " No ") != std::string::npos) {
      step = 1;
      seen = now;
    }
    if (step == 1 && !remote) {
      Send("\r");
      step = 3;
    } else if (step == 1 && now - seen >= kPromptSettle) {
      Send("2");
      step = 2;
    } else if (step == 2 && received.ends_with("Select a Number: 2")) {
      Send("\r");
      step = 3;
    }
  }
};

void RunAll(std::vector<DoorRun>& runs) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  for (;;) {
    bool running = false;
    for (DoorRun& run : runs) {
      if (run.door->Ended()) continue;
      running = true;
      run.Advance();
    }
    if (!running || std::chrono::steady_clock::now() > deadline) break;
    PumpStreams(Milliseconds(10));
  }
  for (DoorRun& run : runs) run.code = run.door->WaitExit();
}

// The invariants of a whole poll.
void ExpectWholePoll(const ScratchDir& dir, const PollSetup& poll, const std::string& when) {
  SCOPED_TRACE(when);
  const std::string voters = dir.Read(poll.VoterFile()).value_or("");
  EXPECT_EQ(voters.size() % 52, 0u) << "a record cut short";
  const std::vector<Vote> votes = ParseVoterFile(voters);
  std::map<std::string, int> names;
  for (const Vote& vote : votes) ++names[vote.name];
  for (const auto& [name, times] : names) EXPECT_EQ(times, 1) << name << " recorded " << times << " times";
  const std::string tally = dir.Read(poll.TallyFile()).value_or("");
  int sum = 0;
  for (std::size_t at = 0; at + 1 < tally.size(); at += 2) {
    sum += static_cast<unsigned char>(tally[at]) | (static_cast<unsigned char>(tally[at + 1]) << 8);
  }
  EXPECT_EQ(sum, static_cast<int>(votes.size())) << "counts and records disagree";
  for (std::size_t i = 0; i < kEarlier.size() && i < votes.size(); ++i) EXPECT_EQ(votes[i].name, kEarlier[i].name);
}

std::vector<std::string> HiddenNames(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.') names.push_back(name);
  }
  return names;
}

TEST(CrashVote, KilledAtEveryFileChangeThePollStaysWholeAndTheNextVoteWorks) {
  const PollSetup poll = Poll();
  bool completed = false;
  int killed = 0;
  int journals_left = 0;
  for (int first = 1; !completed && first < kMostChanges; first += kTrialsAtOnce) {
    std::vector<std::unique_ptr<ScratchDir>> dirs;
    std::vector<DoorRun> runs;
    for (int k = first; k < first + kTrialsAtOnce; ++k) {
      auto& dir = dirs.emplace_back(std::make_unique<ScratchDir>());
      dir->WriteLines("poll.cfg", poll.ConfigLines());
      dir->WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Next Caller", "Springfield", false));
      dir->Write(poll.VoterFile(), VoterFileBytes(kEarlier));
      dir->Write(poll.TallyFile(), TallyBytes({2, 1}));
      runs.push_back({.door = std::make_unique<DoorProcess>(
                          *dir, DoorSetup{.args = {"poll.cfg", "/L"},
                                          .program = POLLWICK_CRASH_BINARY,
                                          .environment = {"POLLWICK_CRASH_AT=" + std::to_string(k)}})});
    }
    RunAll(runs);

    std::vector<DoorRun> next;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const int k = first + static_cast<int>(i);
      const ScratchDir& dir = *dirs[i];
      SCOPED_TRACE("killed at file change " + std::to_string(k));
      if (runs[i].code == 0) {
        completed = true;
      } else {
        ASSERT_EQ(runs[i].code, -9) << "neither killed nor ended normally; stderr: "
                                    << Printable(runs[i].door->Stderr());
        ++killed;
      }
      // A journal left behind means the files are mid-vote; the next start
      // rolls them back before anything reads them.
      if (dir.Exists("poll.jnl")) {
        ++journals_left;
      } else {
        ExpectWholePoll(dir, poll, "after the killed run");
      }
      next.push_back(
          {.door = std::make_unique<DoorProcess>(dir, DoorSetup{.args = {"poll.cfg"}, .caller = CallerLine::kPty}),
           .remote = true});
    }
    RunAll(next);

    for (std::size_t i = 0; i < next.size(); ++i) {
      const ScratchDir& dir = *dirs[i];
      SCOPED_TRACE("killed at file change " + std::to_string(first + static_cast<int>(i)));
      EXPECT_EQ(next[i].code, 0) << Printable(next[i].door->Stderr());
      ExpectWholePoll(dir, poll, "after the next caller");
      const std::vector<Vote> votes = ParseVoterFile(dir.Read(poll.VoterFile()).value_or(""));
      ASSERT_FALSE(votes.empty());
      EXPECT_EQ(votes.back().name, "Next Caller");
      EXPECT_EQ(votes.back().choice, 2);
      EXPECT_FALSE(dir.Exists("poll.jnl"));
      EXPECT_EQ(HiddenNames(dir), std::vector<std::string>{});
      // The reports show every recorded vote.
      const std::string log = dir.Read(poll.log_plain).value_or("");
      for (const Vote& vote : votes) EXPECT_NE(log.find(vote.name), std::string::npos) << vote.name;
    }
  }
  EXPECT_TRUE(completed) << "no run got through without being killed";
  // Every change of the vote and of the four reports was a place to die.
  EXPECT_GT(killed, 20);
  EXPECT_GT(journals_left, 0);
}

// A node draws its ballot; meanwhile another node is killed half-way through
// its vote and leaves its journal. Under the poll's lock the first node looks
// at the poll's names again: the journal is rolled back before its vote.
TEST(JournalLeftDuringABallot, IsRolledBackBeforeTheWaitingCallersVote) {
  PollSetup waiting = Poll();
  waiting.drop_file = "NODE1.SYS";
  PollSetup killed = Poll();
  killed.drop_file = "NODE2.SYS";
  const auto set_up = [&](const ScratchDir& dir) {
    dir.WriteLines("node1.cfg", waiting.ConfigLines());
    dir.WriteLines("node2.cfg", killed.ConfigLines());
    dir.WriteLines("NODE1.SYS", DoorSysLines("COM1:", "Dave", "Springfield", false));
    dir.WriteLines("NODE2.SYS", DoorSysLines("COM1:", "Erin", "Shelbyville", false));
    dir.Write(waiting.VoterFile(), VoterFileBytes(kEarlier));
    dir.Write(waiting.TallyFile(), TallyBytes({2, 1}));
  };
  const auto killed_node = [](const ScratchDir& dir, int k) {
    return DoorRun{.door = std::make_unique<DoorProcess>(
                       dir, DoorSetup{.args = {"node2.cfg", "/L"},
                                      .program = POLLWICK_CRASH_BINARY,
                                      .environment = {"POLLWICK_CRASH_AT=" + std::to_string(k)}})};
  };
  // The first file change at which a killed vote leaves its journal.
  int leaves_journal = 0;
  for (int k = 1; leaves_journal == 0 && k < kMostChanges; ++k) {
    const ScratchDir dir;
    set_up(dir);
    std::vector<DoorRun> runs;
    runs.push_back(killed_node(dir, k));
    RunAll(runs);
    ASSERT_NE(runs[0].code, 0) << "the vote went through before a journal was left";
    if (dir.Exists("poll.jnl")) leaves_journal = k;
  }
  ASSERT_NE(leaves_journal, 0);

  const ScratchDir dir;
  set_up(dir);
  std::vector<DoorRun> first;
  first.push_back(
      {.door = std::make_unique<DoorProcess>(dir, DoorSetup{.args = {"node1.cfg"}, .caller = CallerLine::kPty}),
       .remote = true});
  ASSERT_TRUE(first[0].door->WaitForCaller("Select a Number: "));
  std::vector<DoorRun> second;
  second.push_back(killed_node(dir, leaves_journal));
  RunAll(second);
  ASSERT_EQ(second[0].code, -9);
  ASSERT_TRUE(dir.Exists("poll.jnl"));

  first[0].step = 1;
  first[0].seen = std::chrono::steady_clock::now();
  RunAll(first);
  EXPECT_EQ(first[0].code, 0) << Printable(first[0].door->Stderr());
  const std::vector<Vote> votes = ParseVoterFile(dir.Read(waiting.VoterFile()).value_or(""));
  ASSERT_EQ(votes.size(), kEarlier.size() + 1) << "the killed node's half vote is not undone";
  EXPECT_EQ(votes.back().name, "Dave");
  EXPECT_EQ(votes.back().choice, 2);
  EXPECT_EQ(dir.Read(waiting.TallyFile()), TallyBytes({2, 2}));
  EXPECT_FALSE(dir.Exists("poll.jnl"));
  ExpectWholePoll(dir, waiting, "after the waiting caller's vote");
}

// A node shows the ballot of a poll with no files yet; meanwhile another node,
// whose configuration names the poll in capitals, records the first vote.
// Under the lock the first node finds those files, in their letter case.
TEST(PollMadeDuringABallot, IsFoundUnderTheLockInItsLetterCase) {
  PollSetup waiting = Poll();
  waiting.drop_file = "NODE1.SYS";
  PollSetup other = Poll();
  other.drop_file = "NODE2.SYS";
  other.base_name = "POLL";
  const ScratchDir dir;
  dir.WriteLines("node1.cfg", waiting.ConfigLines());
  dir.WriteLines("node2.cfg", other.ConfigLines());
  dir.WriteLines("NODE1.SYS", DoorSysLines("COM1:", "Dave", "Springfield", false));
  dir.WriteLines("NODE2.SYS", DoorSysLines("COM1:", "Erin", "Shelbyville", false));
  std::vector<DoorRun> first;
  first.push_back(
      {.door = std::make_unique<DoorProcess>(dir, DoorSetup{.args = {"node1.cfg"}, .caller = CallerLine::kPty}),
       .remote = true});
  ASSERT_TRUE(first[0].door->WaitForCaller("Select a Number: "));
  std::vector<DoorRun> second;
  second.push_back({.door = std::make_unique<DoorProcess>(dir, DoorSetup{.args = {"node2.cfg", "/L"}})});
  RunAll(second);
  ASSERT_EQ(second[0].code, 0) << Printable(second[0].door->Stderr());
  ASSERT_TRUE(dir.Exists("POLL.log"));

  first[0].step = 1;
  first[0].seen = std::chrono::steady_clock::now();
  RunAll(first);
  EXPECT_EQ(first[0].code, 0) << Printable(first[0].door->Stderr());
  EXPECT_FALSE(dir.Exists("poll.log")) << "a second voter file in another letter case";
  EXPECT_FALSE(dir.Exists("poll.tab"));
  const std::vector<Vote> votes = ParseVoterFile(dir.Read("POLL.log").value_or(""));
  ASSERT_EQ(votes.size(), 2u);
  EXPECT_EQ(votes[1].name, "Dave");
  EXPECT_EQ(dir.Read("POLL.tab"), TallyBytes({1, 1}));
}

}  // namespace
}  // namespace pollwick::process_testing
