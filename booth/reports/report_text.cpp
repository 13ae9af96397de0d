// The lines of the tabulation and the voting log as they have always been
// laid out; a row of votes is copied whole from its pattern and only its
// three fields are put in, as a log may hold a million of them.
#include "booth/reports/report_text.h"

#include <charconv>
#include <cstring>

#include "booth/store/voter_records.h"
#include "door/ansi/ansi_builders.h"
#include "door/text/line_end.h"
#include "door/text/text_fit.h"
#include "platform/files/files.h"

namespace pollwick {

namespace {

// Has to match the heading in Tabulation, where "Total" and its four blanks make 9 columns, or the
// counts no longer line up with it.
constexpr int kCountWidth = 9;      // the tabulation's "Total" column
constexpr int kChoiceWidth = 8;     // the log's "Vote" column
constexpr char kRuleByte = '\xC4';  // code page 437 horizontal line
constexpr std::size_t kRuleLength = 75;

const std::string& Rule() {
  static const std::string rule(kRuleLength, kRuleByte);
  return rule;
}

std::string Fitted(int number, int width) { return PadRight(std::to_string(number), width); }

}  // namespace

// With a file, the room is one block and an eighth more, because FlushWhenFull looks at the size
// before a line is added: the text may pass 256 KiB by one line, and that line should fit without
// a new allocation. Without a file nothing is flushed and the text grows until Take.
ReportText::ReportText(AtomicFileWriter* file) : file_(file) {
  if (file_ != nullptr) text_.reserve(kBlockSize + kBlockSize / 8);
}

void ReportText::Line(std::string_view line) {
  FlushWhenFull();
  text_ += line;
  text_ += CrLf;
}

// Needs a file: file_ is used unchecked here, and only FlushWhenFull looks for null first. What
// gathers after the last full block is written only by a call from outside, so whoever fills a
// report ends with one.
void ReportText::Flush() {
  file_->Write(text_);
  text_.clear();
}

void Tabulation(const PollConfig& config, const std::vector<std::string>& choice_items,
                const std::vector<std::int16_t>& counts, const std::string& date, Copy copy, ReportText& out) {
  const bool ansi = copy == Copy::kAnsi;
  out.Line(config.TitleLine);
  // Only the plain tabulation has this second line, so its copy is one line longer than the ANSI
  // one; the voting log's two copies have equally many lines.
  if (!ansi) out.Line("");
  out.Line(AnsiColor(ansi, 13, 0) + "VOTE TABULATION AS OF " + date);
  out.Line("");
  out.Line("");
  out.Line(AnsiColor(ansi, 9, 0) + "Total    Choice");
  out.Line(AnsiColor(ansi, 8, 0) + Rule());
  for (std::size_t i = 0; i < choice_items.size(); ++i) {
    // A poll with fewer counts than choices throws std::out_of_range here; counts past the last
    // choice are not shown.
    out.Line(AnsiColor(ansi, 14, 0) + Fitted(counts.at(i), kCountWidth) + AnsiColor(ansi, 11, 0) + choice_items[i]);
  }
  out.Line("");
  if (!config.FooterLine.empty()) out.Line(AnsiColor(ansi, 15, 0) + config.FooterLine);
}

void VotingLogHead(const PollConfig& config, const std::vector<std::string>& choice_items, const std::string& date,
                   Copy copy, ReportText& out) {
  const bool ansi = copy == Copy::kAnsi;
  out.Line(config.TitleLine);
  out.Line(AnsiColor(ansi, 13, 0) + "VOTING LOG AS OF " + date);
  out.Line("");
  out.Line("");
  for (std::size_t i = 0; i < choice_items.size(); ++i) {
    out.Line(AnsiColor(ansi, 15, 0) + SignedNumberText(static_cast<int>(i + 1)) + AnsiColor(ansi, 7, 0) + " =" +
             AnsiColor(ansi, 10, 0) + choice_items[i]);
  }
  out.Line("");
  out.Line(AnsiColor(ansi, 3, 0) + "The \"Vote\" below cooresponds to the choice above that the user selected.");
  out.Line("");
  out.Line("");
  out.Line(AnsiColor(ansi, 2, 0) + "Vote    Name                                      Date");
  out.Line(AnsiColor(ansi, 8, 0) + Rule());
}

void VotingLogTail(const PollConfig& config, Copy copy, ReportText& out) {
  out.Line("");
  if (!config.FooterLine.empty()) out.Line(AnsiColor(copy == Copy::kAnsi, 15, 0) + config.FooterLine);
}

// Each place is noted as the row grows, so the colour sequences may have any length. In the plain
// copy, which has none, the choice starts at 0 and the name at 8.
VoteRows::VoteRows(Copy copy) {
  const bool ansi = copy == Copy::kAnsi;
  row_ = AnsiColor(ansi, 12, 0);
  choice_at_ = row_.size();
  row_.append(kChoiceWidth, ' ');
  row_ += AnsiColor(ansi, 11, 0);
  name_at_ = row_.size();
  row_.append(kVoterNameSize, ' ');
  row_ += "  ";
  row_ += AnsiColor(ansi, 7, 0);
  date_at_ = row_.size();
  row_.append(kVoterDateSize, ' ');
  row_ += CrLf;
}

void VoteRows::Add(std::string_view records, ReportText& out) const {
  // A piece of a record at the end gives no row: 130 bytes make two rows and leave 26 bytes
  // unused.
  for (std::size_t at = 0; at + kVoterRecordSize <= records.size(); at += kVoterRecordSize) {
    const std::string_view record = records.substr(at, kVoterRecordSize);
    // Every record starts from a fresh copy of the blank pattern, so a short number leaves no
    // digits of the one before it.
    char* const row = out.LineToFillIn(row_);
    // A 16-bit number takes at most 6 of the column's 8 places.
    std::to_chars(row + choice_at_, row + choice_at_ + kChoiceWidth, RecordChoice(record));
    std::memcpy(row + name_at_, RecordName(record).data(), kVoterNameSize);
    std::memcpy(row + date_at_, RecordDate(record).data(), kVoterDateSize);
  }
}

}  // namespace pollwick
