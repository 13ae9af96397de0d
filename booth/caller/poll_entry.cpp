// The closing date is judged by the door's clock at each entry, so a caller
// who entered before 00:00 still votes, and one who enters after it sees
// the results.
#include "booth/caller/poll_entry.h"

#include "booth/caller/results_screen.h"
#include "booth/config/added_choices.h"
#include "door/session/door.h"
#include "door/session/key_input.h"
#include "door/session/output.h"
#include "door/session/status_line.h"
#include "door/text/line_end.h"

namespace pollwick {

// The date is judged before the level, so a caller below the poll's level still sees the results
// of an ended poll. A door date that cannot be parsed leaves the poll open.
PollEntry JudgeEntry(Door& door, const PollConfig& config) {
  const LineOptions& options = config.Options;
  if (options.closes) {
    const std::optional<CalendarDate> today = ParseDoorDate(door.platform.SystemClock().Date());
    if (today && options.EndedOn(*today)) return PollEntry::kEnded;
  }
  if (!options.Admits(CallerSecurityLevel(door.caller))) return PollEntry::kBelowLevel;
  return PollEntry::kBallot;
}

std::string YourVoteLine(const std::vector<std::string>& items, std::int16_t choice) {
  std::string line = "Your vote: " + std::to_string(choice) + ")";
  // Testing for 1 first keeps a negative choice from becoming a huge index in the cast. With three
  // items, choice 3 reads items[2] and choice 4 gets its number alone.
  if (choice >= 1 && static_cast<std::size_t>(choice) <= items.size()) {
    const std::string& item = items[static_cast<std::size_t>(choice - 1)];
    // Drops the item's first and last characters: five leave the middle three.
    line += " " + item.substr(1, item.size() - 2);
  }
  return line;
}

void ShowEndedPoll(Door& door, const std::string& press_key_prompt, const PollConfig& config,
                   const std::vector<std::string>& items) {
  const std::vector<std::string> shown = PollItems(config.FilesBase(), items);
  // Counted from shown, not items, so that added answers get their tallies too.
  const PollGlance glance = GlanceAtPoll(config.FilesBase(), door.caller.UserName, static_cast<int>(shown.size()));
  // Reads closes unchecked, so call this only after JudgeEntry has answered kEnded, which needs a
  // closing date.
  ShowResultsPage(door, config.TitleLine, shown, glance.counts, ClosedOnLine(*config.Options.closes));
  if (glance.vote.voted) PrintText(door, LineEnd::kCrLf, YourVoteLine(shown, glance.vote.choice));
  WaitAnyKey(door, press_key_prompt);
}

RecordedVote LookAtVote(Door& door, const PollConfig& config) {
  // A count of 0 will do, as only the vote is used.
  return GlanceAtPoll(config.FilesBase(), door.caller.UserName, 0).vote;
}

void ShowLevelBar(Door& door, const std::string& press_key_prompt, const PollConfig& config) {
  ClearScreen(door);
  PrintText(door, LineEnd::kCrLf, LevelLine(config.Options.level.value_or(0)));
  WaitAnyKey(door, press_key_prompt);
}

}  // namespace pollwick
