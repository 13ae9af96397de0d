// Added answers are read from the poll's answer file each time the choices
// are shown or counted, so that a node sees the answers every other node
// added since it started.
#include "booth/config/added_choices.h"

#include <algorithm>

#include "platform/base/control_bytes.h"

namespace pollwick {

namespace {

// Items are stored as " " + text + " ", so an empty text leaves just the two blanks.
constexpr char kBlankEntry[] = "  ";  // the entry of a blank choice line

// All or nothing: a single number that does not run on from the configured choices drops every
// added answer, since an item's place in the list stands for its choice number.
std::vector<AddedAnswer> FittingAnswers(const AnswerFile& file, const std::string& base_name, std::size_t configured) {
  if (!AnswerNumberFault(base_name, file.answers, static_cast<int>(configured)).empty()) return {};
  return file.answers;
}

}  // namespace

std::vector<std::string> WithAddedAnswers(const std::vector<std::string>& configured_items,
                                          const std::vector<AddedAnswer>& answers) {
  std::vector<std::string> items = configured_items;
  for (const AddedAnswer& answer : answers) items.push_back(" " + answer.text + " ");
  return items;
}

// The file is read anew on each call, so two calls may return lists of different length. A fault
// is not reported here; CheckAddedAnswers does that.
std::vector<std::string> PollItems(const std::string& base_name, const std::vector<std::string>& configured_items) {
  const AnswerFile file = ReadAnswerFile(base_name);
  return WithAddedAnswers(configured_items, FittingAnswers(file, base_name, configured_items.size()));
}

std::optional<SetupFault> CheckAddedAnswers(const std::string& base_name,
                                            const std::vector<std::string>& configured_items) {
  const AnswerFile file = ReadAnswerFile(base_name);
  std::string fault = file.fault;
  // The numbers are judged only when the file itself read without a fault, so the first cause is
  // the one reported.
  if (fault.empty()) fault = AnswerNumberFault(base_name, file.answers, static_cast<int>(configured_items.size()));
  if (fault.empty()) return std::nullopt;
  return SetupFault{kAnswerFileMessage, fault};
}

// The checks run in order and the first that fails gives the reason. The result holds only for the
// moment of the call, as another node may add an answer right after.
std::string WriteInRefusal(const std::string& base_name, const std::vector<std::string>& configured_items) {
  const std::string no_entry = "writein: callers cannot add an answer now: ";
  const auto blank = std::find(configured_items.begin(), configured_items.end(), kBlankEntry);
  if (blank != configured_items.end()) {
    // The index counts from 0: a blank third choice is reported as kFirstChoiceLine + 2.
    return no_entry + "choice line " + std::to_string(kFirstChoiceLine + (blank - configured_items.begin())) +
           " is blank";
  }
  const AnswerFile file = ReadAnswerFile(base_name);
  if (!file.fault.empty()) return no_entry + file.fault;
  const auto count = static_cast<int>(configured_items.size() + file.answers.size());
  if (count >= kMostChoices) return no_entry + "the poll has 10 choices";
  // With 6 configured and 2 added choices the new answer would be number 9; votes already stored
  // under 9 would then count for it.
  if (VotesStandFor(base_name, count + 1)) {
    return no_entry + "the tally or voter file holds votes for choice " + std::to_string(count + 1) +
           ", which no choice has";
  }
  return {};
}

std::string AnswerAddedNote(const AddedAnswer& answer) {
  return "choice " + std::to_string(answer.number) + " added by " + QuotedForSysop(answer.name) + ": " +
         QuotedForSysop(answer.text);
}

}  // namespace pollwick
