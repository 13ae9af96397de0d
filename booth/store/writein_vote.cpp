// A vote for the caller's own answer: the answer file read again under the
// lock, a match with a choice recorded as a vote for it, else the answer
// appended and its vote recorded in one journaled step, while there is room.
#include "booth/store/vote_store.h"

#include <memory>
#include <string_view>
#include <utility>

#include "booth/store/answer_file.h"
#include "booth/store/store_steps.h"
#include "booth/store/voter_lookup.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"

namespace pollwick {

namespace {

struct WriteInPass {
  bool name_recorded = false;
  bool votes_for_number = false;  // the poll has no room for the answer
};

// The voter check made again under the lock for an answer that takes the
// next number: one pass finds whether the caller is recorded and whether a
// record votes for that number, and shows work the records ahead of the
// caller's.
WriteInPass CheckWriteInPass(const VoterRecords& voters, const std::string& user_name, int number,
                             LockedVoteWork& work) {
  WriteInPass pass;
  voters.VisitBlocksFrom(0, [&](std::string_view block) {
    for (std::size_t at = 0; at < block.size(); at += kVoterRecordSize) {
      const std::string_view record = block.substr(at, kVoterRecordSize);
      pass.name_recorded = pass.name_recorded || RecordHoldsName(record, user_name);
      pass.votes_for_number = pass.votes_for_number || RecordChoice(record) == number;
    }
    // With a vote for the number nothing is written whatever else the file holds.
    if (pass.votes_for_number) return false;
    if (!pass.name_recorded) work.Records(block);
    return true;
  });
  return pass;
}

// The write-in into result, which work's Stored may look at: all but the
// outcome is in place by then.
void WriteIn(LockWaiter& waiter, const std::string& base_name, const std::string& user_name,
             const std::string& date_mm_dd_yyyy, const std::string& answer,
             const std::vector<std::string>& configured_texts, WriteInOutcome& result, LockedVoteWork& work) {
  const PollLock lock(base_name, waiter);
  RequireLock(lock);
  const AnswerFile file = ReadAnswerFile(base_name);
  result.answers = file.answers;
  std::vector<std::string> texts = configured_texts;
  for (const AddedAnswer& added : file.answers) texts.push_back(added.text);
  const auto count = static_cast<int>(texts.size());
  for (int i = 0; i < count; ++i) {
    if (!SameChoiceText(texts[static_cast<std::size_t>(i)], answer)) continue;
    result.choice = i + 1;
    work.WriteInAnswers(result.answers);
    result.outcome = RecordVoteLocked(base_name, user_name, date_mm_dd_yyyy, result.choice, count, work);
    return;
  }
  // The answer takes the next number only while no vote stands for it; an
  // answer file cut short by hand is mended before another is added. A
  // record voting for it is looked for in the voter check's pass.
  if (count >= kMostChoices || !file.fault.empty() || TallyCountsVotesFor(base_name, count + 1)) {
    result.full = true;
    return;
  }
  const AddedAnswer added{count + 1, date_mm_dd_yyyy, user_name, TidyAnswer(answer)};
  std::vector<AddedAnswer> answers = result.answers;
  answers.push_back(added);
  work.WriteInAnswers(answers);
  work.Begin();
  const auto voter_file = std::make_shared<const PlatformFile>("voter file", ResolvePath(VoterFileName(base_name)),
                                                               PlatformFile::Mode::kReadIfPresent);
  const VoterRecords voters = voter_file->IsOpen() ? RecordsOf(voter_file) : VoterRecords();
  const WriteInPass pass = CheckWriteInPass(voters, user_name, added.number, work);
  if (pass.votes_for_number) {
    result.full = true;
    return;
  }
  result.choice = added.number;
  if (pass.name_recorded) {
    // Another node recorded this caller meanwhile: nothing is written.
    result.outcome = VoteOutcome{ReadTallyHeld(base_name, count + 1), voters, false, {}};
    return;
  }
  WriteInJournal journal;
  journal.answers_existed = file.exists;
  journal.answers_length = file.length;
  journal.answer_line = EncodeAnswerLine(added);
  result.answers = std::move(answers);
  result.added = true;
  result.outcome = RecordVoteLocked(base_name, user_name, date_mm_dd_yyyy, result.choice, count + 1, work,
                                    std::move(journal), VoterCheckMade::kNameNotFound);
}

// The while_locked form: the function sees the whole outcome of the write-in
// as it stands once the vote does.
class AfterTheWriteIn final : public LockedVoteWork {
 public:
  AfterTheWriteIn(WriteInOutcome& result, const std::function<void(const WriteInOutcome&)>& while_locked)
      : result_(result), while_locked_(while_locked) {}
  void Stored(const VoteOutcome& outcome) override {
    result_.outcome = outcome;
    if (while_locked_) while_locked_(result_);
  }

 private:
  WriteInOutcome& result_;
  const std::function<void(const WriteInOutcome&)>& while_locked_;
};

}  // namespace

WriteInOutcome RecordWriteIn(LockWaiter& waiter, const std::string& base_name, const std::string& user_name,
                             const std::string& date_mm_dd_yyyy, const std::string& answer,
                             const std::vector<std::string>& configured_texts, LockedVoteWork& work) {
  WriteInOutcome result;
  WriteIn(waiter, base_name, user_name, date_mm_dd_yyyy, answer, configured_texts, result, work);
  return result;
}

WriteInOutcome RecordWriteIn(LockWaiter& waiter, const std::string& base_name, const std::string& user_name,
                             const std::string& date_mm_dd_yyyy, const std::string& answer,
                             const std::vector<std::string>& configured_texts,
                             const std::function<void(const WriteInOutcome&)>& while_locked) {
  WriteInOutcome result;
  AfterTheWriteIn work(result, while_locked);
  WriteIn(waiter, base_name, user_name, date_mm_dd_yyyy, answer, configured_texts, result, work);
  return result;
}

}  // namespace pollwick
