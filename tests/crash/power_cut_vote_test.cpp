// The power goes off at every instant of a vote and of a rollback (of a vote
// whose record cannot be written or flushed, of a dead run's journal at the
// next start, and of a vote killed at each change in turn while the next
// start rolls it back), in a new poll and in one with voters. Each disk the
// cut may leave (changes not yet flushed lost or torn in every combination,
// sampled when they are many) is laid out in a fresh directory, where the
// next caller's run starts as the door does: the poll must be whole (no
// journal left, as many records as the counts add up to, no name twice, the
// cut-off caller counted wholly or not at all, the report old or new but
// never half) and the next vote must count.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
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
using test_support::TallyBytes;

constexpr int kChoices = 2;
constexpr char kDate[] = "12-24-2026";
constexpr char kVoters[] = "POLL.log";
constexpr char kTally[] = "POLL.tab";
constexpr char kJournal[] = "POLL.jnl";
constexpr char kReport[] = "results.txt";

struct Voter {
  std::string name;
  int choice = 1;
};
const Voter kCutOff{"Dave Cutoff", 2};
const Voter kNext{"Next Caller", 1};
const std::vector<Voter> kEarlier{{"Alice", 1}, {"Bob", 2}, {"Carol", 1}};

std::string RecordOf(const Voter& voter) { return test_support::VoterRecordBytes({voter.name, kDate, voter.choice}); }

std::string ReportOf(const std::vector<int>& counts) {
  return "Yes " + std::to_string(counts[0]) + "\r\nNo " + std::to_string(counts[1]) + "\r\n";
}

// The poll as the door reads it: a missing file holds nothing, missing counts are 0.
struct PollState {
  std::string voters;
  std::vector<int> counts;
  bool operator==(const PollState&) const = default;
};

PollState PollOf(const DiskImage& disk) {
  return {BytesOf(disk, kVoters), test_support::CountsIn(BytesOf(disk, kTally), kChoices)};
}

enum class PollKind { kNew, kWithVoters };
enum class RunKind {
  kVote,                   // recorded, and the report written under the lock
  kRecordCannotBeWritten,  // the voter file refuses the record: rolled back at once
  kRecordCannotBeFlushed,  // the voter file's flush fails: rolled back at once
  kDeadRunRolledBack,      // the next start finds a dead run's journal
  kKilledThenRestarted,    // a vote killed at each change in turn, then the next start
};

struct Scenario {
  const char* label;
  PollKind poll;
  RunKind run;
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.label; }

// What a run may leave, from the poll it starts with.
struct Expected {
  PollState before;
  PollState after;  // with the cut-off caller's vote
  std::set<std::optional<std::string>> reports;
};

Expected ExpectedFor(PollKind poll) {
  Expected expected;
  std::vector<int> counts(kChoices, 0);
  if (poll == PollKind::kWithVoters) {
    for (const Voter& voter : kEarlier) {
      expected.before.voters += RecordOf(voter);
      ++counts[static_cast<std::size_t>(voter.choice - 1)];
    }
  }
  expected.before.counts = counts;
  ++counts[static_cast<std::size_t>(kCutOff.choice - 1)];
  expected.after = {expected.before.voters + RecordOf(kCutOff), counts};
  expected.reports = {ReportOf(counts)};
  expected.reports.insert(poll == PollKind::kNew ? std::nullopt
                                                 : std::optional<std::string>(ReportOf(expected.before.counts)));
  return expected;
}

void SetUpPoll(const ScratchDir& dir, const Scenario& scenario, const Expected& expected) {
  if (scenario.poll == PollKind::kWithVoters) {
    dir.Write(kVoters, expected.before.voters);
    dir.Write(kTally, TallyBytes(expected.before.counts));
    dir.Write(kReport, ReportOf(expected.before.counts));
  }
  if (scenario.run != RunKind::kDeadRunRolledBack) return;
  // A run died after flushing the count, 40 bytes into the record: the name
  // is whole on disk, the record is not.
  test_support::VoteJournalFields journal;
  journal.tally_existed = scenario.poll == PollKind::kWithVoters;
  journal.tally_length = journal.tally_existed ? kChoices * 2 : 0;
  journal.tally_before = journal.tally_existed ? TallyBytes(expected.before.counts) : "";
  journal.voter_length = static_cast<std::int64_t>(expected.before.voters.size());
  journal.record_offset = NextRecordOffset(journal.voter_length);
  journal.new_record = RecordOf(kCutOff);
  dir.Write(kJournal, test_support::VoteJournalBytes(journal));
  dir.Write(kTally, TallyBytes(expected.after.counts));
  dir.Write(kVoters, expected.before.voters + RecordOf(kCutOff).substr(0, 40));
}

// The first change to the voter file of this kind fails with error; the
// rollback's own changes go through.
std::function<bool(const FileChange&)> FirstVoterFileChange(FileChangeKind kind) {
  return [kind, refused = false](const FileChange& change) mutable {
    if (refused || change.kind != kind || !change.path.ends_with(kVoters)) return false;
    refused = true;
    return true;
  };
}

void VoteWithReport(const ScratchDir& dir) {
  RecordVote(no_caller, dir.PathOf("POLL"), kCutOff.name, kDate, kCutOff.choice, kChoices,
             [&](const VoteOutcome& outcome) {
               WriteFileAtomically(dir.PathOf(kReport), ReportOf({outcome.counts[0], outcome.counts[1]}));
             });
}

// The vote is killed just before its change kill_at: neither that change nor
// any later one of the run is made, and the page cache keeps what it made.
// Then the next run starts. False when the vote ended before kill_at.
bool KilledVoteThenRestart(DiskRecorder& recorder, const ScratchDir& dir, int kill_at) {
  KillBeforeChange(recorder, kill_at);
  bool killed = false;
  try {
    VoteWithReport(dir);
  } catch (const Killed&) {
    killed = true;
  }
  recorder.Refuse(nullptr, 0);
  EXPECT_EQ(CheckVoter(no_caller, dir.PathOf("POLL"), kNext.name), VoterCheck::kMayVote);
  return killed;
}

// The run's history; for kKilledThenRestarted, the vote killed at kill_at.
DiskHistory RecordRun(const ScratchDir& dir, const Scenario& scenario, int kill_at, bool& killed) {
  DiskRecorder recorder(dir.path());
  const std::string base = dir.PathOf("POLL");
  if (scenario.run == RunKind::kRecordCannotBeWritten) {
    recorder.Refuse(FirstVoterFileChange(FileChangeKind::kWrite), ENOSPC);
  }
  if (scenario.run == RunKind::kRecordCannotBeFlushed)
    recorder.Refuse(FirstVoterFileChange(FileChangeKind::kSync), EIO);
  switch (scenario.run) {
    case RunKind::kVote:
      VoteWithReport(dir);
      break;
    case RunKind::kKilledThenRestarted:
      killed = KilledVoteThenRestart(recorder, dir, kill_at);
      break;
    case RunKind::kRecordCannotBeWritten:
    case RunKind::kRecordCannotBeFlushed:
      EXPECT_THROW(RecordVote(no_caller, base, kCutOff.name, kDate, kCutOff.choice, kChoices), DoorFailure);
      break;
    case RunKind::kDeadRunRolledBack:
      EXPECT_EQ(CheckVoter(no_caller, base, kNext.name), VoterCheck::kMayVote);
      break;
  }
  return recorder.Finish();
}

int SumOf(const std::vector<int>& counts) {
  int sum = 0;
  for (const int count : counts) sum += count;
  return sum;
}

// The invariants of the poll's files once the next run has started on them.
void CheckWholePoll(const DiskImage& disk, const Expected& expected, bool report_written, BrokenInvariants& findings,
                    const std::string& where) {
  if (disk.count(kJournal) != 0) findings.Broken("no journal left", where);
  const std::string voters = BytesOf(disk, kVoters);
  if (SumOf(test_support::CountsIn(BytesOf(disk, kTally), BytesOf(disk, kTally).size() / 2)) !=
      VoterRecordCount(static_cast<std::int64_t>(voters.size()))) {
    findings.Broken("counts add up to the records", where);
  }
  std::set<std::string> names;
  for (std::size_t at = 0; at + kVoterRecordSize <= voters.size(); at += kVoterRecordSize) {
    if (!names.insert(std::string(RecordName(std::string_view(voters).substr(at, kVoterRecordSize)))).second) {
      findings.Broken("no name twice", where);
    }
  }
  const PollState poll = PollOf(disk);
  if (poll != expected.before && poll != expected.after) {
    findings.Broken("the cut-off caller counted wholly or not at all", where);
  }
  const auto report = disk.find(kReport);
  const std::optional<std::string> report_bytes =
      report == disk.end() ? std::nullopt : std::optional<std::string>(report->second);
  if (report_written && expected.reports.count(report_bytes) == 0) findings.Broken("the report old or new", where);
}

// The next caller's run on the disk the cut left: the voter check (which
// rolls back a dead run's journal) and a vote.
void CheckNextRun(const PowerCutState& state, const Expected& expected, bool report_written, BrokenInvariants& findings,
                  const std::string& where) {
  const ScratchDir dir;
  test_support::WriteDiskImage(state.disk, dir.path());
  const std::string base = dir.PathOf("POLL");
  try {
    if (CheckVoter(no_caller, base, kNext.name) != VoterCheck::kMayVote)
      findings.Broken("the next caller may vote", where);
    const DiskImage recovered = test_support::ReadDiskImage(dir.path());
    CheckWholePoll(recovered, expected, report_written, findings, where);
    const VoteOutcome outcome = RecordVote(no_caller, base, kNext.name, kDate, kNext.choice, kChoices);
    std::vector<int> counts = PollOf(recovered).counts;
    ++counts[static_cast<std::size_t>(kNext.choice - 1)];
    const DiskImage after = test_support::ReadDiskImage(dir.path());
    if (!outcome.recorded ||
        outcome.voters.back() != MakeVoterRecord(kNext.name, kDate, static_cast<std::int16_t>(kNext.choice)) ||
        PollOf(after) != PollState{PollOf(recovered).voters + RecordOf(kNext), counts} || after.count(kJournal) != 0) {
      findings.Broken("the next caller's vote counted right", where);
    }
  } catch (const DoorFailure& failure) {
    findings.Broken("the next run works", where + " (" + failure.what() + ")");
  }
}

std::string CrashPointText(const DiskHistory& history, int crash_point) {
  if (crash_point > history.changes) return "after the run's last change";
  for (const test_support::DiskOp& op : history.ops) {
    if (op.change == crash_point) return "before change " + std::to_string(crash_point) + " (" + op.Describe() + ")";
  }
  return "before change " + std::to_string(crash_point);
}

struct Totals {
  int runs = 0;
  CutTotals cuts;
};

// Every cut from first_point to after the run's end, and the next run on each
// disk it may leave.
void CheckEveryCut(const DiskHistory& history, int first_point, const Expected& expected, bool report_written,
                   BrokenInvariants& findings, Totals& totals) {
  ++totals.runs;
  ForEveryCut(history, first_point, totals.cuts, [&](const PowerCutState& state, int crash_point) {
    CheckNextRun(state, expected, report_written, findings,
                 "power cut " + CrashPointText(history, crash_point) + ", " + state.fates);
  });
}

class PowerCutVote : public testing::TestWithParam<Scenario> {};

TEST_P(PowerCutVote, EveryDiskACutCanLeaveRecoversWholeAndTheNextVoteCounts) {
  const Scenario& scenario = GetParam();
  const Expected expected = ExpectedFor(scenario.poll);
  const bool kills = scenario.run == RunKind::kKilledThenRestarted;
  const bool report_written = kills || scenario.run == RunKind::kVote;
  BrokenInvariants findings;
  Totals totals;
  // Far more changes than one vote makes; reaching it means the loop is broken.
  constexpr int kMostKills = 100;
  for (int kill_at = 1; kill_at < kMostKills; ++kill_at) {
    const ScratchDir run_dir;
    SetUpPoll(run_dir, scenario, expected);
    bool killed = false;
    const DiskHistory history = RecordRun(run_dir, scenario, kill_at, killed);
    ASSERT_EQ(history.problems, std::vector<std::string>{});
    // Cuts before the kill are those of the vote alone.
    CheckEveryCut(history, kills ? kill_at + 1 : 1, expected, report_written, findings, totals);
    if (!killed) break;
  }
  findings.Report(scenario.label);
  std::printf(
      "%s: %d runs, %d crash points, at most %zu changes held, %d combinations tried (%d of them sampled, at %d "
      "points), %d distinct disks checked\n",
      scenario.label, totals.runs, totals.cuts.crash_points, totals.cuts.most_held, totals.cuts.combinations,
      totals.cuts.sampled_combinations, totals.cuts.sampled_points, totals.cuts.states);
  EXPECT_GT(totals.cuts.states, totals.cuts.crash_points) << "no cut left more than one disk: nothing was held";
  if (kills) {
    EXPECT_GT(totals.runs, 10) << "the vote was killed at too few changes";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PowerCutVote,
    testing::Values(
        Scenario{"NewPollVote", PollKind::kNew, RunKind::kVote},
        Scenario{"PollWithVotersVote", PollKind::kWithVoters, RunKind::kVote},
        Scenario{"NewPollRecordCannotBeWritten", PollKind::kNew, RunKind::kRecordCannotBeWritten},
        Scenario{"PollWithVotersRecordCannotBeWritten", PollKind::kWithVoters, RunKind::kRecordCannotBeWritten},
        Scenario{"NewPollRecordCannotBeFlushed", PollKind::kNew, RunKind::kRecordCannotBeFlushed},
        Scenario{"PollWithVotersRecordCannotBeFlushed", PollKind::kWithVoters, RunKind::kRecordCannotBeFlushed},
        Scenario{"NewPollDeadRunRolledBack", PollKind::kNew, RunKind::kDeadRunRolledBack},
        Scenario{"PollWithVotersDeadRunRolledBack", PollKind::kWithVoters, RunKind::kDeadRunRolledBack},
        Scenario{"NewPollKilledThenRestarted", PollKind::kNew, RunKind::kKilledThenRestarted},
        Scenario{"PollWithVotersKilledThenRestarted", PollKind::kWithVoters, RunKind::kKilledThenRestarted}),
    [](const testing::TestParamInfo<Scenario>& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace pollwick
