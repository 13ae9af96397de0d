// The poll, step by step. Every path ends with exit code 0: after the reports,
// after turning away a caller who has voted before, and after a set-up fault;
// a vote the files would not take ends with the failure code. A signal before
// the poll's lock is held after Enter ends the run at once with nothing
// written; once it is held, the vote is stored and reported first, then the
// signal ends the run. The caller is thanked only for a vote that is stored.
#include "booth/caller/poll_flow.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "booth/caller/ballot_list.h"
#include "booth/caller/change_question.h"
#include "booth/caller/lock_wait_screen.h"
#include "booth/caller/poll_entry.h"
#include "booth/caller/poll_unusable_screen.h"
#include "booth/caller/results_screen.h"
#include "booth/caller/setup_fault_screen.h"
#include "booth/caller/vote_path_checks.h"
#include "booth/config/added_choices.h"
#include "booth/config/config_checks.h"
#include "booth/config/poll_config.h"
#include "booth/config/poll_directory.h"
#include "booth/reports/report_pass.h"
#include "booth/store/vote_store.h"
#include "booth/web/web_index.h"
#include "booth/web/web_publish.h"
#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/door_findings.h"
#include "door/session/door_startup.h"
#include "door/session/exit_door.h"
#include "door/session/key_input.h"
#include "door/session/line_input.h"
#include "door/session/output.h"
#include "door/session/text_display.h"
#include "door/text/is_valid_file.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"

namespace pollwick {

namespace {

constexpr int kVotePauseSeconds = 2;
constexpr int kScreenColumns = 80;

std::string Spaces(int count) { return std::string(static_cast<std::size_t>(std::max(count, 0)), ' '); }

// The word after the vote (the thanks, or that the vote was not recorded),
// where the thanks have always gone: below the list for an ANSI caller, two
// lines down for the others; it stays in view for the pause.
void SayAfterTheVote(Door& door, std::int16_t ansi_column, std::int16_t colour, int plain_indent,
                     const std::string& text) {
  const bool ansi = door.caller.AnsiEnabled;
  if (ansi) {
    PrintText(door, LineEnd::kNone, AnsiLocate(ansi, 21, ansi_column) + AnsiColor(ansi, colour, 0) + text);
  } else {
    PrintText(door, LineEnd::kNone, std::string(CrLf) + std::string(CrLf) + Spaces(plain_indent) + text);
  }
  door.platform.Flush();
  door.platform.SystemClock().PauseSeconds(kVotePauseSeconds);
}

void ThankTheCaller(Door& door) { SayAfterTheVote(door, 30, 14, 29, "Thank you for voting!"); }

void TellVoteNotRecorded(Door& door) {
  SayAfterTheVote(door, 13, 12, 12, "Your vote could not be recorded. Please tell the sysop.");
}

void TellNoMoreAnswers(Door& door) { SayAfterTheVote(door, 25, 12, 25, "No more answers can be added."); }

// When the door cannot know whether the vote stands.
void TellVoteMayNotBeRecorded(Door& door) {
  SayAfterTheVote(door, 11, 12, 10, "Your vote may not have been recorded. Please tell the sysop.");
}

}  // namespace

std::int16_t MenuColumn(std::size_t longest) {
  const double free_columns = kScreenColumns - (static_cast<double>(longest) + 2);
  const double column = std::ceil(free_columns / 2) - 1;
  return static_cast<std::int16_t>(std::max(column, 1.0));
}

namespace {

// A caller who has voted before is told so, as the sysop is, and sees the
// results below it (with /S, and when the poll has its choices); the words
// stay a moment before the run ends, as after a vote. Found at the start, or
// when another node recorded the name while this caller chose; items are the
// poll's entries, empty without /S.
[[noreturn]] void TurnAwayVoter(Door& door, const BoothPrompts& prompts, const PollConfig& config,
                                const std::vector<std::string>& items) {
  const CallerInfo& caller = door.caller;
  const std::string turned_away = AnsiReset(caller.AnsiEnabled) + caller.UserName + " has already voted...";
  // Without two choices there is no poll to show; the caller is turned
  // away as without the switch.
  if (items.size() >= 2) {
    // The results clear the screen: the message goes above them.
    const std::vector<std::string> shown = PollItems(config.FilesBase(), items);
    const auto count = static_cast<int>(shown.size());
    CallerLockWait lock_wait(door);
    ShowResults(door, prompts.PressKeyPrompt, config.TitleLine, shown, *ReadTally(lock_wait, config.FilesBase(), count),
                turned_away);
  } else {
    PrintText(door, LineEnd::kCrLf, turned_away);
  }
  door.platform.Flush();
  door.platform.SystemClock().PauseSeconds(kVotePauseSeconds);
  ExitDoor(door, exit_code::kBoothEnd);
}

// A set-up fault ends the run through the error reporter.
void ActOn(Door& door, const BoothPrompts& prompts, const std::optional<SetupFault>& fault) {
  if (fault) ReportSetupFault(door, prompts.PressKeyPrompt, fault->caller_message, fault->sysop_note);
}

// The choices, lines 15-24. A blank line among them stops a new poll; in a
// poll with votes the entries stay as the stored votes number them.
std::vector<std::string> ReadChoices(Door& door, const BoothPrompts& prompts, const PollConfig& config,
                                     Findings& findings) {
  const std::vector<std::string> lines = ReadChoiceLines([&door] { return NextConfigLine(door); }, door.config.Form());
  ActOn(door, prompts, CheckChoiceLines(door.config.Path(), config, lines, findings));
  std::vector<std::string> items = ChoiceItemsFrom(lines);
  ActOn(door, prompts, CheckAddedAnswers(config.FilesBase(), items));
  return items;
}

// The ballot screen, and a word to the sysop when there is none to show.
void ShowBallotScreen(Door& door, const PollConfig& config) {
  const std::string ansi_screen = config.FilesBase() + ".ans";
  const std::string plain_screen = config.FilesBase() + ".asc";
  const auto show = [&door](const std::string& screen) {
    // A plain screen may be saved as UTF-8; ANSI art is code page 437.
    const ScreenText text = screen.ends_with(".asc") ? ScreenText::kCp437OrUtf8 : ScreenText::kCp437;
    return ShowTextFile(door, ScreenStart::kCleared, Paging::kNonStop, screen, text);
  };
  if (door.caller.AnsiEnabled && show(ansi_screen) != TextFileShown::kMissing) return;
  if (show(plain_screen) == TextFileShown::kMissing) {
    door.platform.NoteForSysop(NoBallotScreenNote(config));
  }
}

// What a vote stored: the store's outcome and the poll's entries as they
// stood under the lock (another node may have added an answer meanwhile).
struct StoredVote {
  VoteOutcome outcome;
  std::vector<std::string> items;
  bool full = false;                 // a write-in found no room: nothing was written
  std::optional<AddedAnswer> added;  // the answer this vote added
};

// The reports and the web files, written under the poll's lock after the
// vote, with every choice the answer file holds now: the voting logs from the
// records the store's check reads under the lock, the rest once the vote
// stands.
class VoteResults final : public LockedVoteWork {
 public:
  VoteResults(Door& door, const PollConfig& config, const std::vector<std::string>& configured, std::string date,
              const std::string& web_directory)
      : door_(door), config_(config), configured_(configured), date_(std::move(date)), web_directory_(web_directory) {}

  void WriteInAnswers(const std::vector<AddedAnswer>& answers) override { answers_ = answers; }
  void Begin() override {
    try {
      // Read again under the lock: another node may have added an answer.
      std::vector<std::string> items =
          answers_ ? WithAddedAnswers(configured_, *answers_) : PollItems(config_.FilesBase(), configured_);
      reports_.emplace(config_, std::move(items), date_);
    } catch (const DoorFailure&) {
      // Said once the vote stands, as every fault after it is.
      fault_ = std::current_exception();
    }
  }
  void Records(std::string_view block) override {
    if (reports_) reports_->Add(block);
  }
  void Stored(const VoteOutcome& outcome) override {
    if (fault_) std::rethrow_exception(fault_);
    stored_items_ = reports_->Items();
    const std::vector<std::string>& items = stored_items_;
    const std::vector<std::int16_t> counts = outcome.counts.size() >= items.size()
                                                 ? outcome.counts
                                                 : ReadTallyHeld(config_.FilesBase(), static_cast<int>(items.size()));
    // The ANSI copies carry colour whatever the caller's terminal: the report
    // writer builds them with ANSI on, so the caller's flag need not be
    // switched on and off around it.
    try {
      reports_->Finish(counts, outcome.voters);
    } catch (const DoorFailure& failure) {
      throw DoorFailure(std::string("a report was not: ") + failure.what());
    }
    try {
      PublishWebResults(web_directory_, config_, items, counts, door_.platform.SystemClock().Timestamp());
    } catch (const DoorFailure& failure) {
      throw DoorFailure(std::string("the web page was not: ") + failure.what());
    }
  }

  // The poll's entries as they stood under the lock once the vote stood;
  // empty without a vote, or when they could not be read.
  const std::vector<std::string>& StoredItems() const { return stored_items_; }

 private:
  Door& door_;
  const PollConfig& config_;
  const std::vector<std::string>& configured_;
  const std::string date_;
  const std::string& web_directory_;
  std::optional<std::vector<AddedAnswer>> answers_;
  std::optional<ReportsFromThePass> reports_;
  std::exception_ptr fault_;
  std::vector<std::string> stored_items_;
};

// The reports and web files are written under the poll's lock too, so that
// with several nodes voting at once the last ones written show every vote. A
// vote the files would not take is undone, the caller is told so in place of
// the thanks, and the run ends with the failure. With an answer, the vote is
// for the caller's own answer (a write-in).
StoredVote StoreVote(Door& door, const PollConfig& config, const std::vector<std::string>& configured,
                     std::int16_t vote, const std::string& web_directory, BallotKind kind,
                     const std::string& answer = "") {
  const std::string date = door.platform.SystemClock().Date();
  // Until the lock is held, a signal ends the run with nothing stored.
  EndOnSignal(door);
  CallerLockWait lock_wait(door);
  StoredVote stored;
  try {
    // Gone before the caller is told of a vote not recorded, and with it
    // the reports' temporaries.
    VoteResults results(door, config, configured, date, web_directory);
    if (!answer.empty()) {
      std::vector<std::string> texts;
      texts.reserve(configured.size());
      for (const std::string& item : configured) texts.push_back(item.substr(1, item.size() - 2));
      const WriteInOutcome result =
          RecordWriteIn(lock_wait, config.FilesBase(), door.caller.UserName, date, answer, texts, results);
      stored.outcome = result.outcome;
      stored.items = results.StoredItems();
      stored.full = result.full;
      if (result.added) stored.added = result.answers.back();
      return stored;
    }
    const std::vector<std::string> items = PollItems(config.FilesBase(), configured);
    const auto count = static_cast<std::int16_t>(items.size());
    stored.outcome = kind == BallotKind::kChangedVote
                         ? ChangeVote(lock_wait, config.FilesBase(), door.caller.UserName, date, vote, count, results)
                         : RecordVote(lock_wait, config.FilesBase(), door.caller.UserName, date, vote, count, results);
    stored.items = results.StoredItems();
    if (stored.items.empty()) stored.items = items;
    return stored;
  } catch (const VoteMayStand& failure) {
    TellVoteMayNotBeRecorded(door);
    throw DoorFailure(std::string("the vote may not have been recorded: ") + failure.what());
  } catch (const DoorFailure& failure) {
    TellVoteNotRecorded(door);
    throw DoorFailure(std::string("the vote was not recorded: ") + failure.what());
  }
}

// The web directory's index page after a vote or a change; what failed, or
// "". It reads each poll's JSON and takes only the index's own lock, which it
// tries for a short while only, the call going on meanwhile (keys, F5,
// limits, signals) without a word to the caller: when another holds it that
// long, the index waits for the next publish.
std::string UpdateWebIndex(Door& door, const PollOptions& options) {
  if (options.WebDirectory.empty()) return {};
  Clock& clock = door.platform.SystemClock();
  const std::int64_t started_ms = clock.SteadyMs();
  const auto wait = [&door, &clock, started_ms] {
    if (clock.SteadyMs() - started_ms >= kWebIndexLockWaitMs) return false;
    PollDiscardingKeys(door);
    door.line.WaitForInput(door.platform);
    return true;
  };
  const auto note = [&door](const std::string& text) { door.platform.NoteForSysop(text); };
  try {
    if (!WriteWebIndex(options.WebDirectory, wait, note)) {
      note("web index in " + options.WebDirectory + " left as it was: another process held its lock " +
           std::string(kWebIndexLockName) + " for " + std::to_string(kWebIndexLockWaitMs / 1000) +
           " s; the next publish rewrites it");
    }
  } catch (const DoorFailure& failure) {
    return std::string("the web index was not: ") + failure.what();
  }
  return {};
}

}  // namespace

BallotEnd RunBallot(Door& door, const BoothPrompts& prompts, const PollOptions& options, const PollConfig& config,
                    const std::vector<std::string>& configured, BallotKind kind) {
  // A changed vote may not add an answer.
  const bool writein = config.Options.writein && kind == BallotKind::kNewVote;
  // Why no answer can be added now, said once; "" when one can.
  std::string refusal;
  // Faults the files show before the ballot end the run there, before the
  // caller has chosen.
  BeforeTheBallot(door, [&] {
    DoorFindings findings(door.platform);
    if (writein) refusal = WriteInRefusal(config.FilesBase(), configured);
    if (!refusal.empty()) findings.Note(refusal);
    CheckVoteCanBeRecorded(config, options.WebDirectory, findings);
    CheckNewPoll(config, findings);
    ShowBallotScreen(door, config);
  });

  StoredVote stored;
  for (;;) {
    const std::vector<std::string> items = PollItems(config.FilesBase(), configured);
    std::size_t longest = 0;
    for (const std::string& item : items) longest = std::max(longest, item.size());
    const BallotChoice choice = AskChoice(door, items, MenuColumn(longest), writein && refusal.empty());
    if (choice.answer.empty()) {
      stored = StoreVote(door, config, configured, choice.vote, options.WebDirectory, kind);
      break;
    }
    stored = StoreVote(door, config, configured, 0, options.WebDirectory, kind, choice.answer);
    if (!stored.full) break;
    // Another node took the last free number meanwhile: the ballot again.
    TellNoMoreAnswers(door);
    refusal = WriteInRefusal(config.FilesBase(), configured);
    ShowBallotScreen(door, config);
  }
  const VoteOutcome& result = stored.outcome;
  // A signal that came after Enter ends the run now that the vote is safe,
  // without the thanks.
  EndOnSignal(door);
  // Another node recorded this caller while the ballot was shown.
  if (!result.recorded) return BallotEnd::kRecordedElsewhere;
  if (stored.added) door.platform.NoteForSysop(AnswerAddedNote(*stored.added));
  // Once the poll's lock is released, so that no node holds two locks at once.
  const std::string index_fault = UpdateWebIndex(door, options);
  ThankTheCaller(door);
  EndOnSignal(door);
  if (!result.fault_after_commit.empty()) {
    throw DoorFailure("the vote was recorded, but " + result.fault_after_commit);
  }
  if (!index_fault.empty()) throw DoorFailure("the vote was recorded, but " + index_fault);
  if (options.ShowResults) {
    std::vector<std::int16_t> counts = result.counts;
    if (counts.size() < stored.items.size()) {
      CallerLockWait lock_wait(door);
      counts = *ReadTally(lock_wait, config.FilesBase(), static_cast<int>(stored.items.size()));
    }
    ShowResults(door, prompts.PressKeyPrompt, config.TitleLine, stored.items, counts);
  }
  return BallotEnd::kStored;
}

void RunPoll(Door& door, const BoothPrompts& prompts, const PollOptions& options) {
  const std::function<std::string()> next_line = [&door] { return NextConfigLine(door); };
  PollConfig config = ReadPollConfig(next_line, door.config.Form());
  DoorFindings findings(door.platform);
  BallotKind kind = BallotKind::kNewVote;
  const std::vector<std::string> items = BeforeTheBallot(door, [&] {
    CheckConfigTextForm(door.config.Path(), door.config.FileForm(), findings);
    ActOn(door, prompts, CheckOptionLine(config));
    if (const std::string fault = PlacePoll(door.config.Path(), config, findings); !fault.empty()) {
      findings.Fault(fault);
    }
    ActOn(door, prompts, CheckBaseName(door.config.Path(), config, findings));
    ActOn(door, prompts, CheckReportLines(config, {{door.config.Path(), config.FilesBase()}}));
    // Before the voter check opens the first of the poll's files.
    CheckPollPathsAreSafe(config, options.WebDirectory, findings);
    if (config.Options.level && !door.caller.SecurityLevelNote.empty()) {
      findings.Note(door.caller.SecurityLevelNote);
    }

    // A poll the caller is not asked to vote in is only looked at.
    switch (JudgeEntry(door, config)) {
      case PollEntry::kEnded:
        ShowEndedPoll(door, prompts.PressKeyPrompt, config, ReadChoices(door, prompts, config, findings));
        ExitDoor(door, exit_code::kBoothEnd);
      case PollEntry::kBelowLevel:
        if (LookAtVote(door, config).voted) {
          TurnAwayVoter(
              door, prompts, config,
              options.ShowResults ? ReadChoices(door, prompts, config, findings) : std::vector<std::string>{});
        }
        ShowLevelBar(door, prompts.PressKeyPrompt, config);
        ExitDoor(door, exit_code::kBoothEnd);
      case PollEntry::kBallot:
        break;
    }

    CallerLockWait lock_wait(door);
    switch (CheckVoter(lock_wait, config.FilesBase(), door.caller.UserName)) {
      case VoterCheck::kInterrupted:  // the caller's wait ends the run itself; kept for the switch
        EndOnSignal(door);
        ExitDoor(door, exit_code::kBoothEnd);
      case VoterCheck::kHasVoted:
        if (!options.MayChangeVote || !AskToChangeVote(door)) {
          TurnAwayVoter(
              door, prompts, config,
              options.ShowResults ? ReadChoiceItems(next_line, door.config.Form()) : std::vector<std::string>{});
        }
        kind = BallotKind::kChangedVote;
        break;
      case VoterCheck::kMayVote:
        break;
    }
    return ReadChoices(door, prompts, config, findings);
  });
  if (RunBallot(door, prompts, options, config, items, kind) == BallotEnd::kRecordedElsewhere) {
    TurnAwayVoter(door, prompts, config, options.ShowResults ? items : std::vector<std::string>{});
  }
  ExitDoor(door, exit_code::kBoothEnd);
}

}  // namespace pollwick
