// A changed vote (/C) under the power-cut layer: the power goes off at every
// instant of the change, and the change is killed at each of its file changes
// in turn while the next start rolls it back. On every disk a cut may leave,
// the next start must find the old vote or the new one, whole: the caller's
// record and the two counts moved together, every count equal to the records
// for its choice, no journal left, the report old or new.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "booth/store/poll_lock.h"
#include "booth/store/vote_store.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "tests/support/disk_history.h"
#include "tests/support/poll_bytes.h"
#include "tests/support/power_cut.h"
#include "tests/support/power_cut_fixture.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

// These runs have no caller: the lock is waited for in the kernel.
LockWaitUntilSignal no_caller;

using test_support::BrokenInvariants;
using test_support::BytesOf;
using test_support::CutTotals;
using test_support::DiskHistory;
using test_support::DiskImage;
using test_support::DiskRecorder;
using test_support::ForEveryCut;
using test_support::KillBeforeChange;
using test_support::Killed;
using test_support::PowerCutState;
using test_support::ScratchDir;

constexpr int kChoices = 3;
constexpr char kOldDate[] = "01-03-1999";
constexpr char kDate[] = "12-24-2026";
constexpr char kVoters[] = "POLL.log";
constexpr char kTally[] = "POLL.tab";
constexpr char kJournal[] = "POLL.jnl";
constexpr char kReport[] = "results.txt";
constexpr char kChanger[] = "Carol Changer";
constexpr int kOldChoice = 1;
constexpr int kNewChoice = 3;

struct Voter {
  std::string name;
  int choice;
};
const std::vector<Voter> kVotersBefore{{"Alice", 1}, {"Bob", 2}, {kChanger, kOldChoice}, {"Dave", 3}};

std::string RecordOf(const std::string& name, const char* date, int choice) {
  return test_support::VoterRecordBytes({name, date, choice});
}

std::string VotersWith(int changer_choice, const char* changer_date) {
  std::string bytes;
  for (const Voter& voter : kVotersBefore) {
    bytes += voter.name == kChanger ? RecordOf(voter.name, changer_date, changer_choice)
                                    : RecordOf(voter.name, kOldDate, voter.choice);
  }
  return bytes;
}

std::string ReportOf(const std::vector<int>& counts) {
  std::string report;
  for (const int count : counts) report += std::to_string(count) + "\r\n";
  return report;
}

// The voter file and the counts before and after the change.
struct Layout {
  const char* label;
  std::string voters_before;
  std::vector<int> counts_before;
  int old_choice;  // as the changer's record reads
  std::string voters_after;
  std::vector<int> counts_after;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.label; }

// Whole records, the changer third of four.
Layout WholeRecords() {
  return {"WholeRecords", VotersWith(kOldChoice, kOldDate), {2, 1, 1},
          kOldChoice,     VotersWith(kNewChoice, kDate),    {1, 1, 2}};
}

// The changer's record is the last one, cut within its date: it counts as a
// record of no choice, and the change makes it whole.
Layout CutLastRecord() {
  std::string others;
  for (const Voter& voter : kVotersBefore) {
    if (voter.name != kChanger) others += RecordOf(voter.name, kOldDate, voter.choice);
  }
  return {"CutLastRecord",
          others + RecordOf(kChanger, kOldDate, kOldChoice).substr(0, 45),
          {1, 1, 1},
          0,
          others + RecordOf(kChanger, kDate, kNewChoice),
          {1, 1, 2}};
}

void ChangeWithReport(const ScratchDir& dir) {
  ChangeVote(no_caller, dir.PathOf("POLL"), kChanger, kDate, kNewChoice, kChoices, [&](const VoteOutcome& outcome) {
    WriteFileAtomically(dir.PathOf(kReport), ReportOf(std::vector<int>(outcome.counts.begin(), outcome.counts.end())));
  });
}

// The change, killed just before its change kill_at (0: not killed), then
// the next start. False when the change ended before kill_at.
bool RecordChange(DiskRecorder& recorder, const ScratchDir& dir, int kill_at) {
  if (kill_at > 0) KillBeforeChange(recorder, kill_at);
  bool killed = false;
  try {
    ChangeWithReport(dir);
  } catch (const Killed&) {
    killed = true;
  }
  recorder.Refuse(nullptr, 0);
  if (kill_at > 0) {
    EXPECT_TRUE(FindRecordedVote(no_caller, dir.PathOf("POLL"), kChanger));
  }
  return killed;
}

// The next start on a disk the cut left: it must see the old vote or the new.
void CheckNextStart(const Layout& layout, const DiskImage& disk, BrokenInvariants& findings, const std::string& where) {
  const ScratchDir dir;
  test_support::WriteDiskImage(disk, dir.path());
  try {
    const std::optional<RecordedVote> vote = FindRecordedVote(no_caller, dir.PathOf("POLL"), kChanger);
    const DiskImage after = test_support::ReadDiskImage(dir.path());
    if (after.count(kJournal) != 0) findings.Broken("no journal left", where);
    const std::string voters = BytesOf(after, kVoters);
    const std::vector<int> counts = test_support::CountsIn(BytesOf(after, kTally), kChoices);
    const bool old_vote = voters == layout.voters_before && counts == layout.counts_before;
    const bool new_vote = voters == layout.voters_after && counts == layout.counts_after;
    if (!old_vote && !new_vote) findings.Broken("the old vote or the new one, whole", where);
    if (!vote || !vote->voted || (vote->choice != layout.old_choice && vote->choice != kNewChoice)) {
      findings.Broken("the caller still recorded", where);
    }
    const std::string report = BytesOf(after, kReport);
    if (report != ReportOf(layout.counts_before) && report != ReportOf(layout.counts_after))
      findings.Broken("report old or new", where);
  } catch (const DoorFailure& failure) {
    findings.Broken("the next start works", where + " (" + failure.what() + ")");
  }
}

class PowerCutChangeVote : public testing::TestWithParam<Layout> {};

TEST_P(PowerCutChangeVote, EveryCutAndEveryKillLeavesTheOldVoteOrTheNewOne) {
  const Layout& layout = GetParam();
  BrokenInvariants findings;
  int runs = 0;
  CutTotals cuts;
  int killed_runs = 0;
  // kill_at 0 is the change left to finish; reaching the limit means the loop is broken.
  constexpr int kMostKills = 100;
  for (int kill_at = 0; kill_at < kMostKills; ++kill_at) {
    const ScratchDir run_dir;
    run_dir.Write(kVoters, layout.voters_before);
    run_dir.Write(kTally, test_support::TallyBytes(layout.counts_before));
    run_dir.Write(kReport, ReportOf(layout.counts_before));
    DiskRecorder recorder(run_dir.path());
    const bool killed = RecordChange(recorder, run_dir, kill_at);
    const DiskHistory history = recorder.Finish();
    ASSERT_EQ(history.problems, std::vector<std::string>{});
    ++runs;
    killed_runs += killed ? 1 : 0;
    ForEveryCut(history, kill_at == 0 ? 1 : kill_at + 1, cuts, [&](const PowerCutState& state, int crash_point) {
      CheckNextStart(layout, state.disk, findings,
                     "kill at " + std::to_string(kill_at) + ", cut before change " + std::to_string(crash_point) +
                         ", " + state.fates);
    });
    if (kill_at > 0 && !killed) break;
  }
  findings.Report(layout.label);
  std::printf("change vote: %d runs (%d killed), %d disks checked\n", runs, killed_runs, cuts.states);
  // The journal, both files with their flushes and the report: many places to die.
  EXPECT_GT(killed_runs, 8);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PowerCutChangeVote, testing::Values(WholeRecords(), CutLastRecord()),
                         [](const auto& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace pollwick
