// A disk that fails during a vote: the k-th file change after Enter fails with
// EIO or ENOSPC, for every k of the vote, in a new poll and in a poll of 1,000
// voters. The whole door runs in-process on the simulated machine, so what
// the caller saw and what the sysop was told are checked beside the files.
// After the next run's start the poll is whole (no journal, each count backed
// by as many records), the failed run said truthfully whether the vote was
// recorded, and the caller was thanked exactly when it was. Each failing run
// is also cut off by a power cut at every instant after Enter, and the disk
// the cut may leave must recover as truthfully.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "booth/program_entry.h"
#include "booth/store/poll_damage.h"
#include "booth/store/poll_lock.h"
#include "booth/store/vote_store.h"
#include "booth/store/voter_records.h"
#include "door/session/door.h"
#include "door/session/exit_door.h"
#include "platform/base/fatal_error.h"
#include "tests/support/disk_history.h"
#include "tests/support/poll_bytes.h"
#include "tests/support/power_cut.h"
#include "tests/support/power_cut_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sim_platform.h"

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
using test_support::ScratchDir;

constexpr int kChoices = 2;
constexpr int kManyVoters = 1000;
constexpr char kVoters[] = "poll.log";
constexpr char kTally[] = "poll.tab";
constexpr char kJournal[] = "poll.jnl";
constexpr char kThanks[] = "Thank you for voting!";
constexpr char kNotRecorded[] = "Your vote could not be recorded. Please tell the sysop.";
constexpr char kConfig[] =
    "nodrop\r\n1\r\n\r\n38400\r\n\r\n\r\n\r\npoll\r\ntab.ans\r\ntab.txt\r\nlog.ans\r\nlog.txt\r\nTitle\r\n\r\n"
    "Yes\r\nNo\r\n";
// Far more changes than one vote makes; reaching it means the loop is broken.
constexpr int kMostChanges = 200;

enum class PollKind { kNew, kThousandVoters };

void WriteBytes(const std::string& name, const std::string& bytes) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  ASSERT_NE(file, nullptr) << name;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

void SetUpPoll(PollKind kind) {
  WriteBytes("poll.cfg", kConfig);
  if (kind == PollKind::kNew) return;
  std::string voters;
  for (int i = 0; i < kManyVoters; ++i) {
    voters += test_support::VoterRecordBytes({"Voter " + std::to_string(i), "01-01-1999", 1 + i % 2});
  }
  WriteBytes(kVoters, voters);
  WriteBytes(kTally, std::string("\xF4\x01\xF4\x01", 4));  // 500 and 500
}

// What one run showed: its exit, the line for the sysop, the caller's row 21.
struct RunSeen {
  int code = -1;
  std::string sysop_line;
  bool thanked = false;
  bool told_not_recorded = false;
  int changes_after_enter = 0;
};

std::string Row(Console& console, int row) {
  std::string text;
  for (int column = 1; column <= Console::kColumns; ++column) text += static_cast<char>(console.At(row, column).glyph);
  return text;
}

// The sysop votes for the first choice in local mode; the seam fails change
// fail_at after Enter (0: none) with error.
RunSeen RunVote(DiskRecorder& recorder, int fail_at, int error) {
  SimPlatform platform;
  bool entered = false;
  int seen = 0;
  recorder.Refuse(
      [&](const FileChange&) {
        if (!entered) return false;
        return ++seen == fail_at;
      },
      error);
  platform.on_wait = [&] {
    if (!entered) {
      platform.keyboard().Press("\r");
      entered = true;
    } else {
      platform.clock().Advance(1);
    }
  };
  RunSeen run;
  try {
    Door door(platform);
    RunPollwick(door, "poll.cfg /L");
  } catch (const DoorExit& exit) {
    run.code = exit.code;
  } catch (const DoorFailure& failure) {
    run.code = kFailureExitCode;
    run.sysop_line = failure.what();
  }
  recorder.Refuse(nullptr, 0);
  const std::string row = Row(platform.console(), 21);
  run.thanked = row.substr(29, sizeof kThanks - 1) == kThanks;
  run.told_not_recorded = row.substr(12, sizeof kNotRecorded - 1) == kNotRecorded;
  run.changes_after_enter = seen;
  return run;
}

bool SaidRecorded(const RunSeen& run) { return run.code == 0 || run.sysop_line.rfind("the vote was recorded", 0) == 0; }

// The poll in the working directory after the next run's start (which rolls
// back a journal it finds): whole, and holding the sysop's vote as the run
// said. recorded: nullopt when either is allowed (a cut in mid-run).
void CheckAfterNextStart(const std::optional<bool>& recorded, BrokenInvariants& findings, const std::string& where) {
  const VoterCheck check = CheckVoter(no_caller, "poll", "Sysop");
  findings.Check(FindPollDamage("poll").empty(), "no damage for the sysop to hear of", where);
  const DiskImage disk = test_support::ReadDiskImage(std::filesystem::current_path());
  findings.Check(disk.count(kJournal) == 0, "no journal after the next start", where);
  const std::string voters = BytesOf(disk, kVoters);
  findings.Check(voters.size() % kVoterRecordSize == 0, "whole records", where);
  std::vector<int> by_choice(kChoices + 1, 0);
  for (std::size_t at = 0; at + kVoterRecordSize <= voters.size(); at += kVoterRecordSize) {
    const int choice = RecordChoice(std::string_view(voters).substr(at, kVoterRecordSize));
    ++by_choice[choice >= 1 && choice <= kChoices ? choice : 0];
  }
  const std::string tally = BytesOf(disk, kTally);
  for (int choice = 1; choice <= kChoices; ++choice) {
    const std::size_t at = static_cast<std::size_t>(choice - 1) * 2;
    const int count = at + 1 < tally.size()
                          ? static_cast<unsigned char>(tally[at]) | (static_cast<unsigned char>(tally[at + 1]) << 8)
                          : 0;
    findings.Check(count == by_choice[static_cast<std::size_t>(choice)], "each count backed by its records", where);
  }
  if (recorded) {
    findings.Check((check == VoterCheck::kHasVoted) == *recorded, "the vote stored exactly when the run said so",
                   where);
  }
}

struct Totals {
  int runs = 0;
  int failed_runs = 0;
  int said_recorded = 0;
  CutTotals cuts;
};

// Every power cut from the first change after Enter to after the run's end.
void CheckEveryCut(const DiskHistory& history, int first_point, bool said_recorded, BrokenInvariants& findings,
                   Totals& totals, const std::string& where) {
  ForEveryCut(history, first_point, totals.cuts, [&](const test_support::PowerCutState& state, int point) {
    const ScratchDir dir(ScratchDir::kWorkingDirectory);
    test_support::WriteDiskImage(state.disk, dir.path());
    // After the run's end the disk holds what the run said; before, either.
    const std::optional<bool> recorded = point > history.changes ? std::optional<bool>(said_recorded) : std::nullopt;
    CheckAfterNextStart(recorded, findings, where + ", power cut before change " + std::to_string(point));
  });
}

struct Case {
  const char* label;
  PollKind poll;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

class FailingDiskVote : public testing::TestWithParam<Case> {};

TEST_P(FailingDiskVote, EveryFailedChangeIsUndoneOrKeptAndSaidTruthfully) {
  BrokenInvariants findings;
  Totals totals;
  for (const int error : {EIO, ENOSPC}) {
    bool past_the_end = false;
    for (int k = 1; !past_the_end && k < kMostChanges; ++k) {
      const std::string where =
          std::string(error == EIO ? "EIO" : "ENOSPC") + " at change " + std::to_string(k) + " after Enter";
      const ScratchDir dir(ScratchDir::kWorkingDirectory);
      SetUpPoll(GetParam().poll);
      const DiskImage before = test_support::ReadDiskImage(dir.path());
      DiskRecorder recorder(dir.path());
      const RunSeen run = RunVote(recorder, k, error);
      const DiskHistory history = recorder.Finish();
      ASSERT_EQ(history.problems, std::vector<std::string>{}) << where;
      past_the_end = run.changes_after_enter < k;
      ++totals.runs;
      const bool recorded = SaidRecorded(run);
      totals.failed_runs += run.code != 0 ? 1 : 0;
      totals.said_recorded += recorded ? 1 : 0;
      findings.Check(run.code == 0 || run.code == kFailureExitCode, "exit 0 or 10", where);
      findings.Check(run.code == 0 || run.sysop_line.rfind("the vote was recorded", 0) == 0 ||
                         run.sysop_line.rfind("the vote was not recorded", 0) == 0,
                     "the sysop's line says whether the vote was recorded", where + ": " + run.sysop_line);
      findings.Check(run.thanked == recorded, "thanked exactly when recorded", where);
      findings.Check(run.told_not_recorded == !recorded, "told exactly when not recorded", where);
      if (!recorded) {
        const DiskImage after = test_support::ReadDiskImage(dir.path());
        findings.Check(BytesOf(after, kVoters) == BytesOf(before, kVoters) &&
                           BytesOf(after, kTally) == BytesOf(before, kTally) &&
                           after.count(kTally) == before.count(kTally) &&
                           after.count(kVoters) == before.count(kVoters) && after.count(kJournal) == 0,
                       "nothing of a vote not recorded stays", where);
      }
      CheckAfterNextStart(recorded, findings, where);
      // The run's changes before Enter are the checks before the ballot.
      const int first_after_enter = history.changes - run.changes_after_enter + 1;
      CheckEveryCut(history, first_after_enter, recorded, findings, totals, where);
    }
    EXPECT_TRUE(past_the_end) << "the vote never got through its changes";
  }
  findings.Report(GetParam().label);
  std::printf("%s: %d runs (%d failed, %d said the vote was recorded), %d crash points, %d disks checked\n",
              GetParam().label, totals.runs, totals.failed_runs, totals.said_recorded, totals.cuts.crash_points,
              totals.cuts.states);
  EXPECT_GT(totals.failed_runs, 20);
  EXPECT_GT(totals.said_recorded, totals.failed_runs / 4) << "too few faults came after the commit";
}

INSTANTIATE_TEST_SUITE_P(Polls, FailingDiskVote,
                         testing::Values(Case{"NewPoll", PollKind::kNew},
                                         Case{"PollOfAThousandVoters", PollKind::kThousandVoters}),
                         [](const testing::TestParamInfo<Case>& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace pollwick
