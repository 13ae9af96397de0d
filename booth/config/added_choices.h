// The poll's choices with the answers callers added: the configuration's
// choices, then the added ones in number order (answer_file.h). Every
// ballot, results page, report and web page lists them the same way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "booth/config/config_checks.h"
#include "booth/config/poll_config.h"
#include "booth/store/answer_file.h"

namespace pollwick {

inline constexpr char kAnswerFileMessage[] = "The answers added to this poll do not match the Pollwick config file!";
inline constexpr char kAddAnswerEntry[] = " Add your own answer ";

// configured_items (" " + text + " ") followed by the added answers' entries.
std::vector<std::string> WithAddedAnswers(const std::vector<std::string>& configured_items,
                                          const std::vector<AddedAnswer>& answers);

// The entries of a poll as they stand: the configuration's, then those of
// the answer file. Answers that do not fit the configuration (see
// CheckAddedAnswers) are left out.
std::vector<std::string> PollItems(const std::string& base_name, const std::vector<std::string>& configured_items);

// The answer file against the configuration: a line that is not an
// answer, or answers whose numbers do not run on from the configuration's
// choices, are a set-up fault naming both.
std::optional<SetupFault> CheckAddedAnswers(const std::string& base_name,
                                            const std::vector<std::string>& configured_items);

// Why callers cannot add an answer to a writein poll now, for the sysop;
// "" when they can. The configured items hold a blank line's entry as two
// blanks.
std::string WriteInRefusal(const std::string& base_name, const std::vector<std::string>& configured_items);

// The sysop's line when a caller added an answer.
std::string AnswerAddedNote(const AddedAnswer& answer);

}  // namespace pollwick
