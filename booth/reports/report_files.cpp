// Builds the report texts line by line; the ANSI and plain copies share their
// lines and differ only in the colour sequences put before the pieces. The
// text gathers in a buffer that goes to the report's file whenever it is
// full, so a voting log of any length takes the same memory.
#include "booth/reports/report_files.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include "door/ansi/ansi_builders.h"
#include "door/text/line_end.h"
#include "door/text/text_fit.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"

namespace pollwick {

namespace {

constexpr int kCountWidth = 9;      // the tabulation's "Total" column
constexpr int kChoiceWidth = 8;     // the log's "Vote" column
constexpr char kRuleByte = '\xC4';  // code page 437 horizontal line
constexpr std::size_t kRuleLength = 75;
// What gathers before it is written: large writes, little memory.
constexpr std::size_t kBlockSize = 256 * 1024;

const std::string& Rule() {
  static const std::string rule(kRuleLength, kRuleByte);
  return rule;
}

std::string Fitted(int number, int width) { return PadRight(std::to_string(number), width); }

// Where a report's text goes: gathered in memory and, when there is a file,
// handed to it a block at a time.
class ReportText {
 public:
  explicit ReportText(AtomicFileWriter* file = nullptr) : file_(file) {
    if (file_ != nullptr) text_.reserve(kBlockSize + kBlockSize / 8);
  }

  void Line(std::string_view line) {
    text_ += line;
    text_ += CrLf;
    if (file_ != nullptr && text_.size() >= kBlockSize) Flush();
  }
  void Flush() {
    file_->Write(text_);
    text_.clear();
  }
  std::string Take() { return std::move(text_); }

 private:
  AtomicFileWriter* file_;
  std::string text_;
};

// Which of a report's two copies is written: the ANSI one in colour, the plain
// one without a sequence.
enum class Copy { kPlain, kAnsi };

// A row of the log's list of votes, laid out once per report; each record's
// choice, name and date are copied into their places. The name field is
// shown as stored, fill blanks included, to keep the date column in place.
class VoteRow {
 public:
  explicit VoteRow(bool ansi) {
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
  }

  std::string_view For(std::string_view record) {
    // A 16-bit number takes at most 6 of the column's 8 places.
    char* const choice = row_.data() + choice_at_;
    std::fill(choice, choice + kChoiceWidth, ' ');
    std::to_chars(choice, choice + kChoiceWidth, RecordChoice(record));
    std::memcpy(row_.data() + name_at_, RecordName(record).data(), kVoterNameSize);
    std::memcpy(row_.data() + date_at_, RecordDate(record).data(), kVoterDateSize);
    return row_;
  }

 private:
  std::string row_;
  std::size_t choice_at_ = 0;
  std::size_t name_at_ = 0;
  std::size_t date_at_ = 0;
};

void Tabulation(const ReportInput& input, Copy copy, ReportText& out) {
  const bool ansi = copy == Copy::kAnsi;
  out.Line(input.config.TitleLine);
  if (!ansi) out.Line("");
  out.Line(AnsiColor(ansi, 13, 0) + "VOTE TABULATION AS OF " + input.date);
  out.Line("");
  out.Line("");
  out.Line(AnsiColor(ansi, 9, 0) + "Total    Choice");
  out.Line(AnsiColor(ansi, 8, 0) + Rule());
  for (std::size_t i = 0; i < input.choice_items.size(); ++i) {
    out.Line(AnsiColor(ansi, 14, 0) + Fitted(input.counts.at(i), kCountWidth) + AnsiColor(ansi, 11, 0) +
             input.choice_items[i]);
  }
  out.Line("");
  if (!input.config.FooterLine.empty()) out.Line(AnsiColor(ansi, 15, 0) + input.config.FooterLine);
}

// The voting log in three parts: what comes before the list of votes, a row
// of that list, what comes after it.
void VotingLogHead(const ReportInput& input, Copy copy, ReportText& out) {
  const bool ansi = copy == Copy::kAnsi;
  out.Line(input.config.TitleLine);
  out.Line(AnsiColor(ansi, 13, 0) + "VOTING LOG AS OF " + input.date);
  out.Line("");
  out.Line("");
  for (std::size_t i = 0; i < input.choice_items.size(); ++i) {
    out.Line(AnsiColor(ansi, 15, 0) + SignedNumberText(static_cast<int>(i + 1)) + AnsiColor(ansi, 7, 0) + " =" +
             AnsiColor(ansi, 10, 0) + input.choice_items[i]);
  }
  out.Line("");
  out.Line(AnsiColor(ansi, 3, 0) + "The \"Vote\" below cooresponds to the choice above that the user selected.");
  out.Line("");
  out.Line("");
  out.Line(AnsiColor(ansi, 2, 0) + "Vote    Name                                      Date");
  out.Line(AnsiColor(ansi, 8, 0) + Rule());
}

void VotingLogTail(const ReportInput& input, Copy copy, ReportText& out) {
  out.Line("");
  if (!input.config.FooterLine.empty()) out.Line(AnsiColor(copy == Copy::kAnsi, 15, 0) + input.config.FooterLine);
}

void VotingLog(const ReportInput& input, Copy copy, ReportText& out) {
  VotingLogHead(input, copy, out);
  VoteRow row(copy == Copy::kAnsi);
  input.voters.ForEachBlock([&](std::string_view records) {
    for (std::size_t at = 0; at < records.size(); at += kVoterRecordSize) {
      out.Line(row.For(records.substr(at, kVoterRecordSize)));
    }
  });
  VotingLogTail(input, copy, out);
}

void TabulationAnsiTo(const ReportInput& input, ReportText& out) { Tabulation(input, Copy::kAnsi, out); }
void TabulationPlainTo(const ReportInput& input, ReportText& out) { Tabulation(input, Copy::kPlain, out); }
void VotingLogAnsiTo(const ReportInput& input, ReportText& out) { VotingLog(input, Copy::kAnsi, out); }
void VotingLogPlainTo(const ReportInput& input, ReportText& out) { VotingLog(input, Copy::kPlain, out); }

void WriteReport(const ReportInput& input, const std::string& path, void (*build)(const ReportInput&, ReportText&)) {
  AtomicFileWriter file(path);
  ReportText out(&file);
  build(input, out);
  out.Flush();
  file.Commit();
}

// Both copies of the voting log from one pass over the records, each still
// replaced whole. Two names of one file (a link) are written one after the
// other, the plain copy last, as two names always were.
void WriteVotingLogs(const ReportInput& input, const std::string& ansi_path, const std::string& plain_path) {
  std::optional<AtomicFileWriter> ansi_file(std::in_place, ansi_path);
  std::optional<AtomicFileWriter> plain_file;
  try {
    plain_file.emplace(plain_path);
  } catch (const DoorFailure&) {
    // The plain copy cannot be written: the ANSI copy still is, as before it.
    ansi_file.reset();
    WriteReport(input, ansi_path, VotingLogAnsiTo);
    throw;
  }
  if (ansi_file->TargetPath() == plain_file->TargetPath()) {
    plain_file.reset();
    ansi_file.reset();
    WriteReport(input, ansi_path, VotingLogAnsiTo);
    WriteReport(input, plain_path, VotingLogPlainTo);
    return;
  }
  ReportText ansi(&*ansi_file);
  ReportText plain(&*plain_file);
  VotingLogHead(input, Copy::kAnsi, ansi);
  VotingLogHead(input, Copy::kPlain, plain);
  VoteRow ansi_row(true);
  VoteRow plain_row(false);
  input.voters.ForEachBlock([&](std::string_view records) {
    for (std::size_t at = 0; at < records.size(); at += kVoterRecordSize) {
      const std::string_view record = records.substr(at, kVoterRecordSize);
      ansi.Line(ansi_row.For(record));
      plain.Line(plain_row.For(record));
    }
  });
  VotingLogTail(input, Copy::kAnsi, ansi);
  VotingLogTail(input, Copy::kPlain, plain);
  ansi.Flush();
  plain.Flush();
  ansi_file->Commit();
  plain_file->Commit();
}

std::string InMemory(const ReportInput& input, void (*build)(const ReportInput&, ReportText&)) {
  ReportText out;
  build(input, out);
  return out.Take();
}

}  // namespace

std::string TabulationAnsi(const ReportInput& input) { return InMemory(input, TabulationAnsiTo); }
std::string TabulationPlain(const ReportInput& input) { return InMemory(input, TabulationPlainTo); }
std::string VotingLogAnsi(const ReportInput& input) { return InMemory(input, VotingLogAnsiTo); }
std::string VotingLogPlain(const ReportInput& input) { return InMemory(input, VotingLogPlainTo); }

std::vector<ReportPath> ReportPaths(const PollConfig& config) {
  // A relative report stands beside the poll's files on every node.
  return {{config.InDirectory(config.TabulationAnsiPath), 9},
          {config.InDirectory(config.TabulationPlainPath), 10},
          {config.InDirectory(config.VotingLogAnsiPath), 11},
          {config.InDirectory(config.VotingLogPlainPath), 12}};
}

std::string ResolveReportPath(const ReportPath& report) {
  // An empty line would otherwise surface as an obscure error about a file
  // with no name.
  if (report.path.empty()) {
    throw DoorFailure("cannot write report: no path on line " + std::to_string(report.config_line) +
                      " of the config file");
  }
  return ResolvePath(report.path);
}

void WriteReports(const ReportInput& input) {
  const std::vector<ReportPath> paths = ReportPaths(input.config);
  WriteReport(input, ResolveReportPath(paths[0]), TabulationAnsiTo);
  WriteReport(input, ResolveReportPath(paths[1]), TabulationPlainTo);
  WriteVotingLogs(input, ResolveReportPath(paths[2]), ResolveReportPath(paths[3]));
}

}  // namespace pollwick
