// The answer file is read whole (ten lines at most) and appended one line at
// a time under the poll's lock, inside the journaled step of the vote that
// adds it (vote_journal.h).
#include "booth/store/answer_file.h"

#include <algorithm>
#include <memory>

#include "booth/store/little_endian.h"
#include "booth/store/poll_file_names.h"
#include "booth/store/voter_records.h"
#include "door/session/line_input.h"
#include "platform/base/control_bytes.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"

namespace pollwick {

namespace {

// Far more than ten lines of four short fields.
constexpr std::size_t kLargestAnswerFile = 64 * 1024;
constexpr char kField = '\t';

// Empty fields are kept, so an empty line gives one empty field and the result always has a first
// element. The views point into line's bytes, which must outlive them.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = line.find(kField, start);
    fields.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

// Two digits at most keep std::stoi from overflowing later: "10" passes, "007" does not.
bool IsDigits(std::string_view text) {
  return !text.empty() && text.size() <= 2 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "?" for a control byte, so no field can hold a tab or a line end.
std::string Printable(std::string_view text) { return WithoutControlBytes(text); }

// The choices follow the numbers, whatever order a sysop left the lines in.
void SortByNumber(std::vector<AddedAnswer>& answers) {
  // Lines with the same number keep their file order; AnswerNumberFault then reports the second of
  // them.
  std::stable_sort(answers.begin(), answers.end(),
                   [](const AddedAnswer& a, const AddedAnswer& b) { return a.number < b.number; });
}

}  // namespace

std::string EncodeAnswerLine(const AddedAnswer& answer) {
  return std::to_string(answer.number) + kField + Printable(answer.date) + kField + Printable(answer.name) + kField +
         Printable(answer.text) + "\r\n";
}

// Reading stops at the first bad line, and the answers before it are returned sorted along with
// the fault, so a caller has to look at fault before relying on the list. An empty file has no
// fault and differs from an absent one by exists.
AnswerFile ReadAnswerFile(const std::string& base_name) {
  AnswerFile file;
  const std::string path = ResolvePath(AnswerFileName(base_name));
  const PlatformFile answers("answer file", path, PlatformFile::Mode::kReadIfPresent);
  if (!answers.IsOpen()) return file;
  file.exists = true;
  file.length = answers.Size();
  const std::string bytes = answers.ReadAt(0, kLargestAnswerFile);
  int line_number = 0;
  for (std::size_t start = 0; start < bytes.size();) {
    ++line_number;
    const std::size_t end = bytes.find('\n', start);
    const std::string where = AnswerFileName(base_name) + " line " + std::to_string(line_number);
    // A last line without '\n' is refused even if its four fields look whole, since an answer cut
    // in the middle would look the same.
    if (end == std::string::npos) {
      file.fault = where + " has no line end (cut short?)";
      SortByNumber(file.answers);
      return file;
    }
    std::string_view line = std::string_view(bytes).substr(start, end - start);
    // Lines ending in a bare '\n' are taken as well. The '\r' has to go before the split, or it
    // would become part of the answer's text.
    if (line.ends_with('\r')) line.remove_suffix(1);
    start = end + 1;
    const std::vector<std::string_view> fields = Fields(line);
    // The field count is tested first, as the other two tests index into fields. A blank line is a
    // fault too, while an empty date or name is let through.
    if (fields.size() != 4 || !IsDigits(fields[0]) || TidyAnswer(fields[3]).empty()) {
      file.fault = where + " is not <number> TAB <date> TAB <name> TAB <answer>";
      SortByNumber(file.answers);
      return file;
    }
    file.answers.push_back(
        {std::stoi(std::string(fields[0])), std::string(fields[1]), std::string(fields[2]), TidyAnswer(fields[3])});
  }
  SortByNumber(file.answers);
  return file;
}

// Expects the answers sorted by number, as ReadAnswerFile leaves them, and returns the first fault
// or an empty string. With 3 configured choices, 4 and 5 pass; 4 and 6 give "does not follow on
// from choice 4".
std::string AnswerNumberFault(const std::string& base_name, const std::vector<AddedAnswer>& answers, int configured) {
  int expected = configured + 1;
  for (const AddedAnswer& answer : answers) {
    const std::string added = AnswerFileName(base_name) + " choice " + std::to_string(answer.number) + " (" +
                              QuotedForSysop(answer.text) + ")";
    // Comes before the test for gaps, which such a number would fail too, with a message that does
    // not name the configured line it clashes with.
    if (answer.number <= configured) {
      return "line " + std::to_string(14 + answer.number) + " (choice " + std::to_string(answer.number) + ") and " +
             added + " hold the same number; keep one of them";
    }
    if (answer.number != expected) {
      return added + " does not follow on from choice " + std::to_string(expected - 1) +
             "; added answers are numbered on from the last choice without a gap";
    }
    // The 10 in the message is written out and has to change together with kMostChoices.
    if (answer.number > kMostChoices) return added + ": a poll has at most 10 choices";
    ++expected;
  }
  return {};
}

// Leading blanks are dropped and runs cut to one, so at most one blank is left at the end to
// remove: "  Red   wine " becomes "Red wine". Text of blanks alone gives an empty string.
std::string TidyAnswer(std::string_view typed) {
  std::string tidy;
  for (const char c : Printable(typed)) {
    if (c == ' ' && (tidy.empty() || tidy.back() == ' ')) continue;
    tidy += c;
  }
  if (!tidy.empty() && tidy.back() == ' ') tidy.pop_back();
  return tidy;
}

bool SameChoiceText(std::string_view a, std::string_view b) {
  return UpperCaseCp437(TidyAnswer(a)) == UpperCaseCp437(TidyAnswer(b));
}

bool TallyCountsVotesFor(const std::string& base_name, int choice) {
  const PlatformFile tally("tally file", ResolvePath(TallyFileName(base_name)), PlatformFile::Mode::kReadIfPresent);
  if (!tally.IsOpen()) return false;
  // Choices count from 1, so choice 1 is read at offset 0 and a choice below 1 would give a
  // negative offset. A tally too short to hold the choice counts as no votes.
  const std::string count =
      tally.ReadAt(static_cast<std::int64_t>(choice - 1) * static_cast<std::int64_t>(kInt16Size), kInt16Size);
  return count.size() == kInt16Size && DecodeInt16(count) != 0;
}

// The tally is asked first as it takes one small read; the voter file is searched only when the
// tally shows nothing, so a vote recorded in either one is enough.
bool VotesStandFor(const std::string& base_name, int choice) {
  if (TallyCountsVotesFor(base_name, choice)) return true;
  const auto voters = std::make_shared<const PlatformFile>("voter file", ResolvePath(VoterFileName(base_name)),
                                                           PlatformFile::Mode::kReadIfPresent);
  if (!voters->IsOpen()) return false;
  bool found = false;
  VoterRecords(voters, VoterRecordCount(voters->Size())).ForEachBlock([&](std::string_view block) {
    // The callback returns nothing to stop the walk with, so once a vote is found the test of
    // found makes it pass over later blocks without looking at their records.
    for (std::size_t at = 0; !found && at < block.size(); at += kVoterRecordSize) {
      found = RecordChoice(block.substr(at, kVoterRecordSize)) == choice;
    }
  });
  return found;
}

}  // namespace pollwick
