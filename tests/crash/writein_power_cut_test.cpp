// The power goes off at every instant of a vote that adds an answer, and of
// such a vote killed at each change in turn while the next start rolls it
// back, in a new poll and in one with voters and an added answer. On each
// disk the cut may leave, the next start must find the answer and the vote
// both there or both gone, never a count for a number that no choice holds,
// and a next caller who adds an answer of their own gets the next number.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "booth/store/answer_file.h"
#include "booth/store/poll_lock.h"
#include "booth/store/vote_store.h"
#include "platform/base/fatal_error.h"
#include "tests/support/disk_history.h"
#include "tests/support/power_cut.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

using test_support::CutPower;
using test_support::DiskHistory;
using test_support::DiskImage;
using test_support::DiskRecorder;
using test_support::PowerCutState;
using test_support::ScratchDir;

LockWaitUntilSignal no_caller;
constexpr char kDate[] = "12-24-2026";
constexpr char kVoters[] = "POLL.log";
constexpr char kTally[] = "POLL.tab";
constexpr char kAnswers[] = "POLL.add";
constexpr char kJournal[] = "POLL.jnl";
const std::vector<std::string> kConfigured{"Yes", "No"};
constexpr char kCutOff[] = "Dave Cutoff";
// The last byte is above 0x7F, so the answer is neither ASCII nor valid UTF-8 on its way through
// the files.
constexpr char kCutOffAnswer[] = "Caf\x82";

// A file that is not on the disk reads as empty, so a poll with no files yet has no records and no
// counts.
std::string Bytes(const DiskImage& disk, const std::string& name) {
  const auto found = disk.find(name);
  return found == disk.end() ? std::string() : found->second;
}

// Each count is two bytes, low byte first: 2C 01 gives 0x2C | 0x01 << 8 = 300. The casts keep a
// byte above 0x7F from turning negative where char is signed. An odd last byte is ignored.
std::vector<int> CountsIn(const std::string& tally) {
  std::vector<int> counts;
  for (std::size_t at = 0; at + 1 < tally.size(); at += 2) {
    counts.push_back(static_cast<unsigned char>(tally[at]) | (static_cast<unsigned char>(tally[at + 1]) << 8));
  }
  return counts;
}

// The reverse of CountsIn; a count must lie in 0 to 65535 to fit its two bytes.
std::string TallyBytes(const std::vector<int>& counts) {
  std::string bytes;
  for (const int count : counts) {
    bytes.push_back(static_cast<char>(count & 0xFF));
    bytes.push_back(static_cast<char>(count >> 8));
  }
  return bytes;
}

struct Scenario {
  const char* label;
  bool with_voters;  // two earlier votes and an added answer (choice 3) with one of them
  bool killed;       // killed at each change in turn, then the next start
};

// GoogleTest finds this by argument lookup and prints the label where it would otherwise dump the
// bytes of the struct.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.label; }

void SetUpPoll(const ScratchDir& dir, const Scenario& scenario) {
  if (!scenario.with_voters) return;
  dir.Write(kVoters, EncodeVoterRecord(MakeVoterRecord("Alice", kDate, 1)) +
                         EncodeVoterRecord(MakeVoterRecord("Bob", kDate, 3)));
  // One vote each for choices 1 and 3, to match the two records above. The third count belongs to
  // the added answer, numbered 3 because two choices are configured.
  dir.Write(kTally, TallyBytes({1, 0, 1}));
  dir.Write(kAnswers, EncodeAnswerLine({3, kDate, "Bob", "Tea"}));
}

// Gathers breaches by invariant, so that a fault seen on many disks gives one test failure with a
// count and the first place, not one failure for each disk.
class Findings {
 public:
  void Broken(const std::string& invariant, const std::string& where) {
    // A new invariant starts at zero times; the names are bound by reference, so the changes land
    // in the map.
    auto& [times, first] = broken_[invariant];
    if (times++ == 0) first = where;
  }
  void Report(const std::string& scenario) const {
    for (const auto& [invariant, seen] : broken_) {
      ADD_FAILURE() << scenario << ": " << invariant << " broken on " << seen.first << " disks; first: " << seen.second;
    }
  }

 private:
  std::map<std::string, std::pair<int, std::string>> broken_;
};

void WriteIn(const ScratchDir& dir) {
  RecordWriteIn(no_caller, dir.PathOf("POLL"), kCutOff, kDate, kCutOffAnswer, kConfigured);
}

// It has no base class, so a handler for DoorFailure or std::exception does not catch it.
struct Killed {};

DiskHistory RecordRun(const ScratchDir& dir, const Scenario& scenario, int kill_at, bool& killed) {
  DiskRecorder recorder(dir.path());
  if (!scenario.killed) {
    WriteIn(dir);
    return recorder.Finish();
  }
  // Throws at change kill_at and at every later one, so that code run while the vote unwinds
  // cannot change the disk either. With kill_at 3, changes 1 and 2 go through. The predicate never
  // returns true, so the error number 0 is not used.
  recorder.Refuse(
      [kill_at, seen = 0](const FileChange&) mutable {
        if (++seen >= kill_at) throw Killed{};
        return false;
      },
      0);
  try {
    WriteIn(dir);
  } catch (const Killed&) {
    killed = true;
  }
  // Lifted before the restart, whose own changes would otherwise throw Killed outside the try
  // block.
  recorder.Refuse(nullptr, 0);
  // Still recorded, so the cuts also fall between the changes of the rollback.
  EXPECT_EQ(CheckVoter(no_caller, dir.PathOf("POLL"), "Next Caller"), VoterCheck::kMayVote);
  return recorder.Finish();
}

// The poll after the next start's rollback, then the next caller's answer.
void CheckNextRun(const PowerCutState& state, const Scenario& scenario, Findings& findings, const std::string& where) {
  const ScratchDir dir;
  test_support::WriteDiskImage(state.disk, dir.path());
  const std::string base = dir.PathOf("POLL");
  try {
    // This must come before the files are read: it rolls back a journal the cut left, and the
    // checks below hold only after that.
    if (CheckVoter(no_caller, base, "Next Caller") != VoterCheck::kMayVote)
      findings.Broken("the next caller may vote", where);
    const DiskImage disk = test_support::ReadDiskImage(dir.path());
    if (disk.count(kJournal) != 0) findings.Broken("no journal left", where);
    const AnswerFile answers = ReadAnswerFile(base);
    if (!answers.fault.empty()) findings.Broken("the answer file whole", where + " (" + answers.fault + ")");
    const std::size_t choices = kConfigured.size() + answers.answers.size();
    const std::string voters = Bytes(disk, kVoters);
    bool cut_off_voted = false;
    for (std::size_t at = 0; at + kVoterRecordSize <= voters.size(); at += kVoterRecordSize) {
      const VoterRecord record = DecodeVoterRecord(std::string_view(voters).substr(at, kVoterRecordSize));
      cut_off_voted = cut_off_voted || record.name.starts_with(kCutOff);
      // Choice numbers start at 1: with three choices a record for 3 is right and one for 4 is
      // not.
      if (record.choice > static_cast<int>(choices)) findings.Broken("no record for a number with no choice", where);
    }
    // The poll with voters already has one added answer, so there the cut-off caller's is the
    // second.
    const bool answer_added = answers.answers.size() == (scenario.with_voters ? 2u : 1u);
    if (answer_added != cut_off_voted) findings.Broken("the answer and the vote both there or both absent", where);
    const std::vector<int> counts = CountsIn(Bytes(disk, kTally));
    int sum = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
      sum += counts[i];
      // The index starts at 0, so with three choices counts[3] is for number 4. A zero left there
      // is allowed.
      if (i >= choices && counts[i] != 0) findings.Broken("no count for a number with no choice", where);
    }
    if (sum != VoterRecordCount(static_cast<std::int64_t>(voters.size()))) {
      findings.Broken("counts add up to the records", where);
    }
    // Last, because it changes the poll. The number expected is 3 in a new poll without the
    // cut-off answer and 5 in a poll with voters that kept it.
    const WriteInOutcome next = RecordWriteIn(no_caller, base, "Next Caller", kDate, "Water", kConfigured);
    if (!next.outcome.recorded || !next.added || next.choice != static_cast<int>(choices) + 1) {
      findings.Broken("the next caller's answer takes the next number", where);
    }
  } catch (const DoorFailure& failure) {
    // Kept as a finding, so that one disk the door refuses does not end the check of the others.
    findings.Broken("the next run works", where + " (" + failure.what() + ")");
  }
}

class PowerCutWriteIn : public testing::TestWithParam<Scenario> {};

TEST_P(PowerCutWriteIn, AnswerAndVoteStayTogether) {
  const Scenario& scenario = GetParam();
  Findings findings;
  int runs = 0;
  int states = 0;
  constexpr int kMostKills = 100;
  for (int kill_at = 1; kill_at < kMostKills; ++kill_at) {
    const ScratchDir run_dir;
    SetUpPoll(run_dir, scenario);
    bool killed = false;
    const DiskHistory history = RecordRun(run_dir, scenario, kill_at, killed);
    ASSERT_EQ(history.problems, std::vector<std::string>{});
    ++runs;
    // Cuts up to the kill leave the same disks as the scenario without kills, so they are not
    // repeated. The last point, one past the final change, is a cut after the run has ended.
    for (int crash_point = scenario.killed ? kill_at + 1 : 1; crash_point <= history.changes + 1; ++crash_point) {
      for (const PowerCutState& state : CutPower(history, crash_point).states) {
        ++states;
        CheckNextRun(state, scenario, findings,
                     "kill at " + std::to_string(kill_at) + ", cut before change " + std::to_string(crash_point) +
                         ", " + state.fates);
      }
    }
    // Without kills one run is enough. With them, the first vote that ends before its kill_at
    // shows that each change has had its turn.
    if (!scenario.killed || !killed) break;
  }
  findings.Report(scenario.label);
  std::printf("%s: %d runs, %d distinct disks checked\n", scenario.label, runs, states);
  // Guards against an empty pass, where the hook sees hardly any changes of the vote.
  if (scenario.killed) {
    EXPECT_GT(runs, 8) << "the vote was killed at too few changes";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PowerCutWriteIn,
                         testing::Values(Scenario{"NewPoll", false, false}, Scenario{"PollWithVoters", true, false},
                                         Scenario{"NewPollKilledThenRestarted", false, true},
                                         Scenario{"PollWithVotersKilledThenRestarted", true, true}),
                         [](const testing::TestParamInfo<Scenario>& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace pollwick
