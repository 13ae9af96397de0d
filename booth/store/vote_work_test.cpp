#include "booth/store/vote_work.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

#include "booth/store/poll_lock.h"
#include "booth/store/vote_store.h"
#include "tests/support/poll_bytes.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

LockWaitUntilSignal work_without_caller;

// What a vote showed its work: the records of the pass, and after Stored the
// outcome's records past them.
class SeenWork final : public LockedVoteWork {
 public:
  void Begin() override { ++begun; }
  void Records(std::string_view block) override {
    EXPECT_EQ(block.size() % kVoterRecordSize, 0u);
    shown += block;
  }
  void Stored(const VoteOutcome& outcome) override {
    ++stored;
    outcome.voters.VisitBlocksFrom(shown.size() / kVoterRecordSize, [this](std::string_view block) {
      after += block;
      return true;
    });
  }

  int begun = 0;
  int stored = 0;
  std::string shown;
  std::string after;
};

std::string WorkRecord(const std::string& name, const std::string& date, int choice) {
  return test_support::VoterRecordBytes({name, date, choice});
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The records a vote's work is shown are those of the voter file as the vote
// leaves it, read once, in the same pass as the voter check under the lock:
// a file of several reads, the caller's earlier record in a later one.
TEST(LockedVoteWork, IsShownTheRecordsOfTheChecksPassAsTheVoteLeavesThem) {
  constexpr std::size_t kBobAt = 2000;
  std::string before;
  for (std::size_t i = 0; i < 3000; ++i) {
    before +=
        i == kBobAt ? WorkRecord("Bob", "01-02-1999", 1) : WorkRecord("Voter " + std::to_string(i), "01-01-1999", 2);
  }
  std::string bob_changed = before;
  bob_changed.replace(kBobAt * kVoterRecordSize, kVoterRecordSize, WorkRecord("Bob", "12-24-2026", 2));
  using Vote = std::function<VoteOutcome(const std::string& base, SeenWork& work)>;
  const struct {
    const char* name;
    Vote vote;
    bool recorded;
    std::string file_after;  // the voter file after the vote
    bool stored;             // else the pass ends before the caller's record
  } cases[] = {
      {"NewVote",
       [](const std::string& base, SeenWork& work) {
         return RecordVote(work_without_caller, base, "Dave", "12-24-2026", 1, 2, work);
       },
       true, before + WorkRecord("Dave", "12-24-2026", 1), true},
      {"NameRecordedMeanwhile",
       [](const std::string& base, SeenWork& work) {
         return RecordVote(work_without_caller, base, "Bob", "12-24-2026", 2, 2, work);
       },
       false, before, false},
      {"ChangedVote",
       [](const std::string& base, SeenWork& work) {
         return ChangeVote(work_without_caller, base, "Bob", "12-24-2026", 2, 2, work);
       },
       true, bob_changed, true},
      {"SameChoiceAgain",
       [](const std::string& base, SeenWork& work) {
         return ChangeVote(work_without_caller, base, "Bob", "12-24-2026", 1, 2, work);
       },
       true, before, false},
      {"ChangeOfACallerNoLongerRecorded",
       [](const std::string& base, SeenWork& work) {
         return ChangeVote(work_without_caller, base, "Erin", "12-24-2026", 2, 2, work);
       },
       true, before + WorkRecord("Erin", "12-24-2026", 2), true},
      {"WriteInForAChoice",
       [](const std::string& base, SeenWork& work) {
         return RecordWriteIn(work_without_caller, base, "Dave", "12-24-2026", "no", {"Yes", "No"}, work).outcome;
       },
       true, before + WorkRecord("Dave", "12-24-2026", 2), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::ScratchDir scratch;
    const std::string base = (scratch.path() / "POLL").string();
    std::ofstream(VoterFileName(base), std::ios::binary) << before;
    std::ofstream(TallyFileName(base), std::ios::binary) << test_support::TallyBytes({1, 2999});
    SeenWork work;
    const VoteOutcome outcome = c.vote(base, work);
    EXPECT_EQ(outcome.recorded, c.recorded);
    EXPECT_EQ(FileBytes(VoterFileName(base)), c.file_after);
    EXPECT_EQ(work.begun, 1);
    EXPECT_EQ(work.stored, c.stored ? 1 : 0);
    if (c.stored) {
      EXPECT_EQ(work.shown + work.after, c.file_after);
      EXPECT_EQ(work.shown, c.file_after.substr(0, before.size()));
    } else {
      EXPECT_EQ(work.shown, before.substr(0, work.shown.size()));
      EXPECT_LE(work.shown.size(), kBobAt * kVoterRecordSize);
    }
  }
}

// An answer that takes the next number is looked for votes in the same pass
// as the caller's name: with a record at that number the poll has no room,
// and nothing is written; else the answer and its vote are stored.
TEST(LockedVoteWork, AWriteInsNewAnswerIsCheckedInTheSamePass) {
  for (const bool vote_at_next_number : {false, true}) {
    SCOPED_TRACE(vote_at_next_number);
    const test_support::ScratchDir scratch;
    const std::string base = (scratch.path() / "POLL").string();
    std::string before;
    for (int i = 0; i < 3000; ++i) before += WorkRecord("Voter " + std::to_string(i), "01-01-1999", 1 + i % 2);
    if (vote_at_next_number)
      before.replace(2500 * kVoterRecordSize, kVoterRecordSize, WorkRecord("Fay", "01-01-1999", 3));
    std::ofstream(VoterFileName(base), std::ios::binary) << before;
    std::ofstream(TallyFileName(base), std::ios::binary) << test_support::TallyBytes({1500, 1500});
    SeenWork work;
    const WriteInOutcome result =
        RecordWriteIn(work_without_caller, base, "Dave", "12-24-2026", "Maybe", {"Yes", "No"}, work);
    EXPECT_EQ(result.full, vote_at_next_number);
    EXPECT_EQ(result.added, !vote_at_next_number);
    EXPECT_EQ(work.stored, vote_at_next_number ? 0 : 1);
    if (vote_at_next_number) {
      EXPECT_EQ(FileBytes(VoterFileName(base)), before);
      EXPECT_FALSE(std::filesystem::exists(AnswerFileName(base)));
    } else {
      const std::string after = before + WorkRecord("Dave", "12-24-2026", 3);
      EXPECT_EQ(FileBytes(VoterFileName(base)), after);
      EXPECT_EQ(work.shown + work.after, after);
      EXPECT_EQ(FileBytes(AnswerFileName(base)), EncodeAnswerLine({3, "12-24-2026", "Dave", "Maybe"}));
    }
  }
}

}  // namespace
}  // namespace pollwick
