// The options are judged with the door's own rules: the closing date by
// today's date on the machine's clock, the level by the caller the drop
// file names (65535 in local mode).
#include "booth/tools/check_options.h"

#include <optional>

#include "booth/config/added_choices.h"
#include "booth/config/option_line.h"
#include "booth/store/answer_file.h"
#include "booth/store/poll_file_names.h"
#include "booth/tools/check_printout.h"
#include "platform/linux_platform.h"

namespace pollwick {

// The findings come in a fixed order (closing date, level, write-in), and an option that is not
// set prints nothing. None is reported as a fault, so an ended poll or a caller below the level
// does not stop the check.
void ReportOptions(const PollConfig& poll, const CallerInfo& caller, Findings& report) {
  const LineOptions& options = poll.Options;
  if (options.closes) {
    report.Ok(ClosesMeaning(*options.closes));
    LinuxClock clock;
    const std::optional<CalendarDate> today = ParseDoorDate(clock.Date());
    // When the clock's date does not parse, today is empty and only the date's meaning is printed,
    // with no word on whether the poll has ended.
    if (today && options.EndedOn(*today))
      report.Ok("the poll has ended: callers see its results, and no vote is taken");
  }
  if (options.level) {
    report.Ok(LevelMeaning(*options.level));
    if (!caller.SecurityLevelNote.empty()) report.Note(caller.SecurityLevelNote);
    const std::int32_t level = CallerSecurityLevel(caller);
    report.Ok("the caller's security level is " + std::to_string(level) +
              (options.Admits(level) ? ": asked to vote" : ": not asked to vote"));
  }
  if (options.writein) report.Ok(WriteInMeaning());
}

void ReportAddedAnswers(const PollConfig& poll, const std::vector<std::string>& configured, Findings& report) {
  // Listed before the write-in option is tested, so answers added earlier still show after the
  // option is taken off.
  for (const AddedAnswer& answer : ReadAnswerFile(poll.FilesBase()).answers) {
    report.Ok(AnswerFileName(poll.BaseName) + ", choice " + std::to_string(answer.number) + " added by " +
              ShownText(answer.name) + " on " + ShownText(answer.date) + ": " + ShownText(answer.text));
  }
  if (!poll.Options.writein) return;
  // An empty refusal means another answer can be added, and then nothing is said.
  if (const std::string refusal = WriteInRefusal(poll.FilesBase(), configured); !refusal.empty()) report.Note(refusal);
}

}  // namespace pollwick
