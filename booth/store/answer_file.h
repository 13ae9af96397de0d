// BaseName + ".add": the answers callers added to a poll, one a line, kept
// beside the votes instead of in the configuration so that every node and
// every copy of the configuration sees the same choices. A line holds the
// choice number, the date, the adding caller's name and the text, parted by
// tabs (no field can hold one), code page 437, ended by CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pollwick {

// A poll has at most this many choices, added ones included.
inline constexpr int kMostChoices = 10;
// The longest answer a caller may type.
inline constexpr int kLongestAnswer = 40;

struct AddedAnswer {
  int number = 0;    // the choice it is, after the configuration's
  std::string date;  // MM-DD-YYYY
  std::string name;  // the caller who added it
  std::string text;  // as the ballot shows it, without the blanks around it

  bool operator==(const AddedAnswer&) const = default;
};

std::string EncodeAnswerLine(const AddedAnswer& answer);

struct AnswerFile {
  bool exists = false;
  std::int64_t length = 0;  // bytes, where the next line is appended
  // The answers up to the first line that is not one (a line still being
  // written has no line end yet and is not one), in number order.
  std::vector<AddedAnswer> answers;
  // The sysop's words for that line, "" when every line is whole.
  std::string fault;
};

// Reads the file as it stands; a missing file holds no answer.
AnswerFile ReadAnswerFile(const std::string& base_name);

// The sysop's words for answers whose numbers do not run on from the
// configuration's configured choices (1 to configured): an answer at a
// number a configuration line holds, a gap, or more than kMostChoices.
// "" when they run on.
std::string AnswerNumberFault(const std::string& base_name, const std::vector<AddedAnswer>& answers, int configured);

// An answer as the caller typed it, as it is kept: blanks at the ends
// dropped, runs of blanks made one, control bytes as "?".
std::string TidyAnswer(std::string_view typed);
// True when the two texts are the same choice: equal once the door's code
// page 437 upper-casing has folded both.
bool SameChoiceText(std::string_view a, std::string_view b);

// True when the tally holds a count, or the voter file a record, for
// choice: a number that no choice holds yet but votes do cannot be given
// to an added answer.
bool VotesStandFor(const std::string& base_name, int choice);
// The tally's half of it: the tally holds a count for choice.
bool TallyCountsVotesFor(const std::string& base_name, int choice);

}  // namespace pollwick
