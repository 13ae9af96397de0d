// Reads each poll of a booth through the same steps as a single poll's
// configuration, and checks that no two polls share their files.
#include "booth/booth_polls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "door/startup/config_file.h"
#include "platform/base/ascii.h"
#include "platform/base/fatal_error.h"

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
  poll.config = ReadPollConfig(next_line);
  if (!IsValidBaseName(poll.config.BaseName)) {
    poll.closed_reason = kInvalidBaseNameNote;
    return poll;
  }
  poll.items = ReadChoiceItems(next_line);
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
  for (const std::string& path : config_files) polls.push_back(LoadBoothPoll(path));
  CheckDistinctBaseNames(polls);
  return polls;
}

}  // namespace pollwick
