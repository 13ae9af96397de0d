// The booth's loop above the single poll's flow. Each poll keeps its own
// files and lock; the menu only looks at them, and a poll's files change
// only through its ballot.
#include "booth/caller/booth_flow.h"

#include <optional>
#include <string>

#include "booth/caller/booth_menu.h"
#include "booth/caller/change_question.h"
#include "booth/caller/poll_entry.h"
#include "booth/caller/results_screen.h"
#include "booth/caller/vote_path_checks.h"
#include "booth/config/added_choices.h"
#include "booth/store/vote_store.h"
#include "door/session/door.h"
#include "door/session/door_findings.h"
#include "door/session/exit_door.h"
#include "door/session/key_input.h"
#include "door/session/output.h"
#include "door/text/line_end.h"

namespace pollwick {

namespace {

// The caller's vote in a poll; an ending signal during the lock wait ends the run.
RecordedVote LookUpVote(Door& door, const BoothPoll& poll) {
  const std::optional<RecordedVote> vote = FindRecordedVote(poll.config.BaseName, door.caller.UserName);
  if (!vote) {
    EndOnSignal(door);
    ExitDoor(door, exit_code::kBoothEnd);
  }
  return *vote;
}

// One mark a row: a poll that cannot be used is closed; of a usable one the
// caller's vote is told first, then its end, then its level.
MenuRow RowOf(Door& door, const BoothPoll& poll) {
  MenuRow row{poll.config.TitleLine, PollMark::kClosed, poll.config.Options.level.value_or(0)};
  if (!poll.IsOpen()) return row;
  const PollEntry entry = JudgeEntry(door, poll.config);
  // An ended poll takes no lock.
  const bool voted = entry == PollEntry::kEnded ? LookAtVote(door, poll.config).voted : LookUpVote(door, poll).voted;
  row.mark = voted                             ? PollMark::kVoted
             : entry == PollEntry::kEnded      ? PollMark::kEnded
             : entry == PollEntry::kBelowLevel ? PollMark::kLevel
                                               : PollMark::kNone;
  return row;
}

std::vector<MenuRow> MenuRows(Door& door, const std::vector<BoothPoll>& polls) {
  std::vector<MenuRow> rows;
  rows.reserve(polls.size());
  for (const BoothPoll& poll : polls) rows.push_back(RowOf(door, poll));
  return rows;
}

// The results of a poll the caller has voted in, the caller's vote below
// them; with /C the caller may vote again in place of it.
void ShowVotedPoll(Door& door, const BoothPrompts& prompts, const PollOptions& options, const BoothPoll& poll,
                   std::int16_t choice) {
  const std::vector<std::string> items = PollItems(poll.config.BaseName, poll.items);
  const auto count = static_cast<int>(items.size());
  ShowResultsPage(door, poll.config.TitleLine, items, ReadTally(poll.config.BaseName, count));
  PrintText(door, LineEnd::kCrLf, YourVoteLine(items, choice));
  if (!options.MayChangeVote) {
    WaitAnyKey(door, prompts.PressKeyPrompt);
  } else if (AskToChangeVote(door)) {
    RunBallot(door, prompts, options, poll.config, poll.items, BallotKind::kChangedVote);
  }
}

void VisitPoll(Door& door, const BoothPrompts& prompts, const PollOptions& options, const BoothPoll& poll) {
  const PollEntry entry = JudgeEntry(door, poll.config);
  if (entry == PollEntry::kEnded) {
    ShowEndedPoll(door, prompts, poll.config, poll.items);
    return;
  }
  const RecordedVote vote = LookUpVote(door, poll);
  if (vote.voted) {
    // A caller below the level may look at the vote, not change it.
    PollOptions shown = options;
    if (entry == PollEntry::kBelowLevel) shown.MayChangeVote = false;
    ShowVotedPoll(door, prompts, shown, poll, vote.choice);
  } else if (entry == PollEntry::kBelowLevel) {
    ShowLevelBar(door, prompts, poll.config);
  } else {
    // Recorded meanwhile by another node: the menu shows it voted.
    RunBallot(door, prompts, options, poll.config, poll.items);
  }
}

}  // namespace

void RunBooth(Door& door, const BoothPrompts& prompts, const PollOptions& booth_options,
              const std::vector<BoothPoll>& polls) {
  PollOptions options = booth_options;
  for (const BoothPoll& poll : polls) {
    if (poll.IsOpen()) options.WebIndexPolls.push_back(poll.config.BaseName);
  }
  // A poll whose votes could not be stored is a fault of the whole booth,
  // found before the caller is shown any of it.
  DoorFindings findings(door.platform);
  for (const BoothPoll& poll : polls) {
    if (!poll.IsOpen()) continue;
    CheckPollPathsAreSafe(poll.config, options.WebDirectory, findings);
    CheckVoteCanBeRecorded(poll.config, options.WebDirectory, findings);
  }
  for (;;) {
    const std::vector<MenuRow> rows = MenuRows(door, polls);
    const std::optional<int> chosen = AskBoothMenu(door, rows);
    if (!chosen) ExitDoor(door, exit_code::kBoothEnd);
    if (*chosen < 1 || static_cast<std::size_t>(*chosen) > polls.size()) continue;
    const BoothPoll& poll = polls[static_cast<std::size_t>(*chosen - 1)];
    if (poll.IsOpen()) VisitPoll(door, prompts, options, poll);
  }
}

}  // namespace pollwick
