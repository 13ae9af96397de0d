// Reads each poll of a booth through the same steps as a single poll's
// configuration, and checks that no two polls share their files.
#include "booth/booth_polls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "booth/vote_store.h"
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
  if (file.Form() == TextForm::kUtf8) poll.notes.push_back(ReadAsUtf8Note(config_path));
  // The faults of a single poll, found the same way: an empty base name or
  // a blank choice line closes a new poll and is only told for one with votes.
  const std::string& base = poll.config.BaseName;
  if (!IsValidBaseName(base)) {
    poll.closed_reason = kInvalidBaseNameNote;
    return poll;
  }
  if (base.empty() && !PollHasRecords(base)) {
    poll.closed_reason = kEmptyBaseNameNote;
    return poll;
  }
  const std::string in_file = "config file " + config_path + ", ";
  if (base.empty()) poll.notes.push_back(in_file + EmptyBaseNameKeptNote(CurrentDirectory()));
  const std::vector<std::string> lines = ReadChoiceLines(next_line, file.Form());
  if (const int blank = BlankChoiceLine(lines); blank != 0) {
    if (!PollHasRecords(base)) {
      poll.closed_reason = BlankChoiceNote(blank);
      return poll;
    }
    poll.notes.push_back(in_file + BlankChoiceKeptNote(blank));
  }
  poll.items = ChoiceItemsFrom(lines);
  if (poll.items.size() < kMinimumChoices) poll.closed_reason = kTooFewChoicesNote;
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
  return polls;
}

}  // namespace pollwick
