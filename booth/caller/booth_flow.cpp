// The booth's loop above the single poll's flow. Each poll keeps its own
// files and lock; the menu only looks at them, and a poll's files change
// only through its ballot.
#include "booth/caller/booth_flow.h"

#include <optional>
#include <string>

#include "booth/caller/booth_menu.h"
#include "booth/caller/change_question.h"
#include "booth/caller/lock_wait_screen.h"
#include "booth/caller/poll_entry.h"
#include "booth/caller/poll_unusable_screen.h"
#include "booth/caller/results_screen.h"
#include "booth/caller/vote_path_checks.h"
#include "booth/config/added_choices.h"
#include "booth/store/vote_journal.h"
#include "booth/store/vote_store.h"
#include "door/session/door.h"
#include "door/session/door_findings.h"
#include "door/session/exit_door.h"
#include "door/session/key_input.h"
#include "door/session/output.h"
#include "door/text/line_end.h"

namespace pollwick {

namespace {

// The caller's vote in a poll, after the caller's wait for its lock. A
// journal of no kind this door knows closes that poll alone (the sysop is
// told why), and nothing is found.
std::optional<RecordedVote> LookUpVote(Door& door, BoothPoll& poll) {
  CallerLockWait lock_wait(door);
  return BeforeTheBallot(door, [&]() -> std::optional<RecordedVote> {
    try {
      return FindRecordedVote(lock_wait, poll.config.FilesBase(), door.caller.UserName);
    } catch (const UnknownJournalFault& fault) {
      poll.closed_reason = fault.what();
      door.platform.NoteForSysop(ClosedPollNote(poll));
      return std::nullopt;
    }
  });
}

// One mark a row: a poll that cannot be used is closed; of a usable one the
// caller's vote is told first, then its end, then its level.
MenuRow RowOf(Door& door, BoothPoll& poll) {
  MenuRow row{poll.config.TitleLine, PollMark::kClosed, poll.config.Options.level.value_or(0)};
  if (!poll.IsOpen()) return row;
  const PollEntry entry = JudgeEntry(door, poll.config);
  bool voted = false;
  if (entry == PollEntry::kEnded) {
    voted = LookAtVote(door, poll.config).voted;  // an ended poll takes no lock
  } else {
    const std::optional<RecordedVote> vote = LookUpVote(door, poll);
    if (!vote) return row;
    voted = vote->voted;
  }
  row.mark = voted                             ? PollMark::kVoted
             : entry == PollEntry::kEnded      ? PollMark::kEnded
             : entry == PollEntry::kBelowLevel ? PollMark::kLevel
                                               : PollMark::kNone;
  return row;
}

std::vector<MenuRow> MenuRows(Door& door, std::vector<BoothPoll>& polls) {
  std::vector<MenuRow> rows;
  rows.reserve(polls.size());
  for (BoothPoll& poll : polls) rows.push_back(RowOf(door, poll));
  return rows;
}

// The results of a poll the caller has voted in, the caller's vote below
// them; with /C the caller may vote again in place of it.
void ShowVotedPoll(Door& door, const BoothPrompts& prompts, const PollOptions& options, const BoothPoll& poll,
                   std::int16_t choice) {
  const std::vector<std::string> items = PollItems(poll.config.FilesBase(), poll.items);
  const auto count = static_cast<int>(items.size());
  CallerLockWait lock_wait(door);
  const std::vector<std::int16_t> counts =
      BeforeTheBallot(door, [&] { return *ReadTally(lock_wait, poll.config.FilesBase(), count); });
  ShowResultsPage(door, poll.config.TitleLine, items, counts);
  PrintText(door, LineEnd::kCrLf, YourVoteLine(items, choice));
  if (!options.MayChangeVote) {
    WaitAnyKey(door, prompts.PressKeyPrompt);
  } else if (AskToChangeVote(door)) {
    RunBallot(door, prompts, options, poll.config, poll.items, BallotKind::kChangedVote);
  }
}

void VisitPoll(Door& door, const BoothPrompts& prompts, const PollOptions& options, BoothPoll& poll) {
  const PollEntry entry = JudgeEntry(door, poll.config);
  if (entry == PollEntry::kEnded) {
    ShowEndedPoll(door, prompts.PressKeyPrompt, poll.config, poll.items);
    return;
  }
  const std::optional<RecordedVote> vote = LookUpVote(door, poll);
  if (!vote) return;
  if (vote->voted) {
    // A caller below the level may look at the vote, not change it.
    PollOptions shown = options;
    if (entry == PollEntry::kBelowLevel) shown.MayChangeVote = false;
    ShowVotedPoll(door, prompts, shown, poll, vote->choice);
  } else if (entry == PollEntry::kBelowLevel) {
    ShowLevelBar(door, prompts.PressKeyPrompt, poll.config);
  } else {
    // Recorded meanwhile by another node: the menu shows it voted.
    RunBallot(door, prompts, options, poll.config, poll.items);
  }
}

}  // namespace

void RunBooth(Door& door, const BoothPrompts& prompts, const PollOptions& options, std::vector<BoothPoll> polls) {
  // A poll whose votes could not be stored is a fault of the whole booth,
  // found before the caller is shown any of it.
  BeforeTheBallot(door, [&] {
    DoorFindings findings(door.platform);
    for (const BoothPoll& poll : polls) {
      if (!poll.IsOpen()) continue;
      CheckPollPathsAreSafe(poll.config, options.WebDirectory, findings);
      CheckVoteCanBeRecorded(poll.config, options.WebDirectory, findings);
    }
  });
  for (;;) {
    const std::vector<MenuRow> rows = MenuRows(door, polls);
    const std::optional<int> chosen = AskBoothMenu(door, rows);
    if (!chosen) ExitDoor(door, exit_code::kBoothEnd);
    if (*chosen < 1 || static_cast<std::size_t>(*chosen) > polls.size()) continue;
    BoothPoll& poll = polls[static_cast<std::size_t>(*chosen - 1)];
    if (poll.IsOpen()) VisitPoll(door, prompts, options, poll);
  }
}

}  // namespace pollwick
