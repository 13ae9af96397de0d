// Reads each poll of a booth through the same steps as a single poll's
// configuration, and checks that no two polls share their files.
#include "booth/config/booth_polls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "booth/config/added_choices.h"
#include "booth/config/config_checks.h"
#include "booth/config/poll_directory.h"
#include "booth/store/vote_store.h"
#include "door/startup/config_file.h"
#include "platform/base/ascii.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"

namespace pollwick {

namespace {

constexpr int kKitLines = 4;  // lines 1-4 belong to the node

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), AsciiUpper);
  return text;
}

void CheckDistinctBaseNames(const std::vector<BoothPoll>& polls) {
  for (std::size_t i = 0; i < polls.size(); ++i) {
    for (std::size_t j = i + 1; j < polls.size(); ++j) {
      if (!polls[i].readable || !polls[j].readable) continue;
      if (UpperCase(polls[i].config.BaseName) != UpperCase(polls[j].config.BaseName)) continue;
      throw DoorFailure("config files " + polls[i].config_path + " and " + polls[j].config_path +
                        " name the same poll files (base name " + polls[j].config.BaseName +
                        "); each poll of a booth needs a base name of its own");
    }
  }
}

// A poll's notes kept for the sysop until the booth starts.
class PollNotes final : public Findings {
 public:
  explicit PollNotes(std::vector<std::string>& notes) : notes_(notes) {}
  void Report(Mark mark, const std::string& text) override {
    if (mark == Mark::kNote) notes_.push_back(text);
  }

 private:
  std::vector<std::string>& notes_;
};

}  // namespace

BoothPoll LoadBoothPoll(const std::string& config_path) {
  BoothPoll poll;
  poll.config_path = config_path;
  ConfigFile file;
  if (!file.Open(config_path)) {
    poll.closed_reason = "cannot be read: " + std::string(std::strerror(errno));
    return poll;
  }
  poll.readable = true;
  for (int line = 0; line < kKitLines; ++line) file.NextLine();
  const auto next_line = [&file] { return file.NextLine(); };
  poll.config = ReadPollConfig(next_line, file.Form());
  // The faults of a single poll, found by the same checks: an empty base
  // name or a blank choice line closes a new poll and is only told for one
  // with votes.
  PollNotes findings(poll.notes);
  CheckConfigTextForm(config_path, file.FileForm(), findings);
  if (const auto fault = CheckOptionLine(poll.config)) {
    poll.closed_reason = fault->sysop_note;
    return poll;
  }
  if (std::string fault = PlacePoll(config_path, poll.config, findings); !fault.empty()) {
    poll.closed_reason = std::move(fault);
    return poll;
  }
  if (const auto fault = CheckBaseName(config_path, poll.config, findings)) {
    poll.closed_reason = fault->sysop_note;
    return poll;
  }
  const std::vector<std::string> lines = ReadChoiceLines(next_line, file.Form());
  if (const auto fault = CheckChoiceLines(config_path, poll.config, lines, findings)) {
    poll.closed_reason = fault->sysop_note;
    return poll;
  }
  poll.items = ChoiceItemsFrom(lines);
  if (const auto fault = CheckAddedAnswers(poll.config.FilesBase(), poll.items)) poll.closed_reason = fault->sysop_note;
  return poll;
}

std::vector<BoothPoll> LoadBoothPolls(const std::vector<std::string>& config_files) {
  if (config_files.size() > kMostBoothPolls) {
    std::string names;
    for (std::size_t i = kMostBoothPolls; i < config_files.size(); ++i) names += " " + config_files[i];
    throw DoorFailure("a booth holds at most " + std::to_string(kMostBoothPolls) + " polls; " +
                      std::to_string(config_files.size()) + " config files named, too many:" + names);
  }
  std::vector<BoothPoll> polls;
  polls.reserve(config_files.size());
  for (const std::string& path : config_files) polls.push_back(LoadBoothPoll(path));
  CheckDistinctBaseNames(polls);
  // No poll's report may land on a file of another poll of the booth either.
  std::vector<PollOfTheRun> of_the_run;
  for (const BoothPoll& poll : polls) {
    if (poll.readable) of_the_run.push_back({poll.config_path, poll.config.FilesBase()});
  }
  FilesOfTheRun files(of_the_run);
  for (BoothPoll& poll : polls) {
    if (!poll.IsOpen()) continue;
    if (const auto fault = files.CheckReportLines(poll.config)) poll.closed_reason = fault->sysop_note;
  }
  return polls;
}

std::string IgnoredWordNote(const std::string& word) {
  return "command line: " + word + " is neither a switch nor an existing file; ignored";
}

std::string ClosedPollNote(const BoothPoll& poll) {
  return "config file " + poll.config_path + ", " + poll.closed_reason + "; the poll is closed";
}

bool IsClosedPollToNote(const std::vector<BoothPoll>& polls, std::size_t i) {
  return !polls[i].IsOpen() && !(i == 0 && !polls[i].readable);
}

}  // namespace pollwick
