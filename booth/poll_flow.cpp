// The poll, step by step. Every path ends with exit code 0: after the reports,
// after turning away a caller who has voted before, and after a set-up fault.
// A signal before Enter ends the run at once with nothing written; after
// Enter the vote is stored and reported first, then the signal ends the run.
#include "booth/poll_flow.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "booth/change_question.h"
#include "booth/choice_list.h"
#include "booth/error_reporter.h"
#include "booth/poll_config.h"
#include "booth/record_check.h"
#include "booth/reports.h"
#include "booth/results.h"
#include "booth/vote_store.h"
#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/door_startup.h"
#include "door/session/exit_door.h"
#include "door/session/line_input.h"
#include "door/session/output.h"
#include "door/session/text_display.h"
#include "door/text/is_valid_file.h"
#include "door/text/numeric_value.h"
#include "door/text/text_fit.h"
#include "platform/base/fatal_error.h"

namespace pollwick {

namespace {

constexpr int kBallotTopRow = 8;
constexpr int kVotePauseSeconds = 2;
constexpr int kScreenColumns = 80;

std::string Spaces(int count) { return std::string(static_cast<std::size_t>(std::max(count, 0)), ' '); }

std::int16_t AnsiBallot(Door& door, const std::vector<std::string>& items, std::int16_t menu_column) {
  const ChoiceListStyle style{};  // cyan items, black on grey highlight, dark grey brackets
  std::int16_t selection = 1;
  const std::int16_t vote = ChoiceListViewer(door, items, style, selection, kBallotTopRow, menu_column);
  const bool ansi = door.caller.AnsiEnabled;
  PrintText(door, LineEnd::kNone, AnsiLocate(ansi, 21, 30) + AnsiColor(ansi, 14, 0) + "Thank you for voting!");
  return vote;
}

std::int16_t PlainBallot(Door& door, const std::vector<std::string>& items, std::int16_t menu_column) {
  const auto count = static_cast<std::int16_t>(items.size());
  for (bool again = false;; again = true) {
    // Shown again after the echoed entry: on a fresh line, in the first showing's columns.
    if (again && door.console().CursorColumn() != 1) PrintText(door, LineEnd::kNone, CrLf);
    while (door.console().CursorRow() < kBallotTopRow) PrintText(door, LineEnd::kNone, CrLf);
    for (std::size_t i = 1; i <= items.size(); ++i) {
      PrintText(door, LineEnd::kCrLf, Spaces(menu_column) + PadRight(std::to_string(i) + ")", 3) + items[i - 1]);
    }
    PrintText(door, LineEnd::kNone, std::string(CrLf) + Spaces(menu_column - 2) + "Select a Number: ");
    const std::string entry = InputLine(door, "", 2, EndMode::kEnter, "1234567890", EchoStyle::kAsTyped);
    const std::int32_t vote = RoundToInt32(NumericValue(entry));
    if (vote >= 1 && vote <= count) {
      PrintText(door, LineEnd::kNone, std::string(CrLf) + std::string(CrLf) + Spaces(29) + "Thank you for voting!");
      return static_cast<std::int16_t>(vote);
    }
  }
}

}  // namespace

std::int16_t MenuColumn(std::size_t longest) {
  const double free_columns = kScreenColumns - (static_cast<double>(longest) + 2);
  const double column = std::ceil(free_columns / 2) - 1;
  return static_cast<std::int16_t>(std::max(column, 1.0));
}

namespace {

// A caller who has voted before sees the results (with /S, and when the poll
// has its choices) or only the sysop hears of it; either way the run ends.
[[noreturn]] void TurnAwayVoter(Door& door, const BoothPrompts& prompts, const PollOptions& options,
                                const PollConfig& config, const std::function<std::string()>& next_line) {
  const CallerInfo& caller = door.caller;
  const std::string turned_away = AnsiReset(caller.AnsiEnabled) + caller.UserName + " has already voted...";
  // Without two choices there is no poll to show; the caller is turned
  // away as without the switch.
  const std::vector<std::string> items = options.ShowResults ? ReadChoiceItems(next_line) : std::vector<std::string>{};
  if (items.size() >= 2) {
    // The results clear the screen: the sysop's message goes above them.
    const auto count = static_cast<int>(items.size());
    ShowResults(door, prompts.PressKeyPrompt, config.TitleLine, items, ReadTally(config.BaseName, count), turned_away);
  } else {
    LocalWrite(door.local, LineEnd::kCrLf, turned_away);
  }
  ExitDoor(door, exit_code::kBoothEnd);
}

void ShowBallotScreen(Door& door, const PollConfig& config) {
  const std::string ansi_screen = config.BaseName + ".ans";
  if (door.caller.AnsiEnabled && IsValidFile(ansi_screen)) {
    ShowTextFile(door, ScreenStart::kCleared, Paging::kNonStop, ansi_screen);
  } else {
    ShowTextFile(door, ScreenStart::kCleared, Paging::kNonStop, config.BaseName + ".asc");
  }
}

// The reports are written under the poll's lock too, so that with several
// nodes voting at once the last report written shows every vote.
VoteOutcome StoreVote(Door& door, const PollConfig& config, const std::vector<std::string>& items, std::int16_t vote,
                      BallotKind kind) {
  const std::string date = door.platform.SystemClock().Date();
  const auto record = kind == BallotKind::kChangedVote ? ChangeVote : RecordVote;
  return record(config.BaseName, door.caller.UserName, date, vote, static_cast<std::int16_t>(items.size()),
                [&](const VoteOutcome& outcome) {
                  // The ANSI copies carry colour whatever the caller's terminal:
                  // the report writer builds them with ANSI on, so the caller's
                  // flag need not be switched on and off around it.
                  try {
                    WriteReports(ReportInput{config, items, outcome.counts, outcome.voters, date});
                  } catch (const DoorFailure& failure) {
                    throw DoorFailure(std::string("the vote was recorded, but a report was not: ") + failure.what());
                  }
                });
}

}  // namespace

BallotEnd RunBallot(Door& door, const BoothPrompts& prompts, const PollOptions& options, const PollConfig& config,
                    const std::vector<std::string>& items, BallotKind kind) {
  std::size_t longest = 0;
  for (const std::string& item : items) longest = std::max(longest, item.size());
  const std::int16_t menu_column = MenuColumn(longest);

  // The caller is thanked only for a vote that the files can take.
  CheckVoteCanBeRecorded(config);
  ShowBallotScreen(door, config);

  const std::int16_t vote =
      door.caller.AnsiEnabled ? AnsiBallot(door, items, menu_column) : PlainBallot(door, items, menu_column);
  door.platform.Flush();
  door.platform.SystemClock().PauseSeconds(kVotePauseSeconds);

  const VoteOutcome result = StoreVote(door, config, items, vote, kind);
  // A signal that came after Enter ends the run now that the vote is safe.
  EndOnSignal(door);
  if (options.ShowResults) ShowResults(door, prompts.PressKeyPrompt, config.TitleLine, items, result.counts);
  return result.recorded ? BallotEnd::kStored : BallotEnd::kRecordedElsewhere;
}

void RunPoll(Door& door, const BoothPrompts& prompts, const PollOptions& options) {
  const std::function<std::string()> next_line = [&door] { return NextConfigLine(door); };
  const PollConfig config = ReadPollConfig(next_line);
  if (!IsValidBaseName(config.BaseName)) {
    ReportSetupFault(door, prompts.PressKeyPrompt, kInvalidBaseNameMessage, kInvalidBaseNameNote);
  }

  BallotKind kind = BallotKind::kNewVote;
  switch (CheckVoter(config.BaseName, door.caller.UserName)) {
    case VoterCheck::kInterrupted:
      EndOnSignal(door);
      ExitDoor(door, exit_code::kBoothEnd);
    case VoterCheck::kHasVoted:
      if (!options.MayChangeVote || !AskToChangeVote(door)) TurnAwayVoter(door, prompts, options, config, next_line);
      kind = BallotKind::kChangedVote;
      break;
    case VoterCheck::kMayVote:
      break;
  }

  const std::vector<std::string> items = ReadChoiceItems(next_line);
  if (items.size() < 2) ReportSetupFault(door, prompts.PressKeyPrompt, kTooFewChoicesMessage, kTooFewChoicesNote);
  RunBallot(door, prompts, options, config, items, kind);
  ExitDoor(door, exit_code::kBoothEnd);
}

}  // namespace pollwick
