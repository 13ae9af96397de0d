// Builds the report texts line by line; the ANSI and plain copies share their
// lines and differ only in the colour sequences put before the pieces.
#include "booth/reports.h"

#include "door/ansi/ansi_builders.h"
#include "door/ansi/line_end.h"
#include "door/ansi/text_fit.h"
#include "platform/fatal_error.h"
#include "platform/files.h"

namespace pollwick {

namespace {

constexpr int kCountWidth = 9;   // the tabulation's "Total" column
constexpr int kChoiceWidth = 8;  // the log's "Vote" column
constexpr char kRuleByte = '\xC4';  // code page 437 horizontal line
constexpr std::size_t kRuleLength = 75;

const std::string& Rule() {
  static const std::string rule(kRuleLength, kRuleByte);
  return rule;
}

// Colour f on b in the ANSI copy, nothing in the plain one.
std::string Color(bool ansi, std::int16_t foreground, std::int16_t background) {
  return ansi ? AnsiColor(true, foreground, background) : std::string();
}

std::string Fitted(int number, int width) { return PadRight(std::to_string(number), width); }

void Line(std::string& out, const std::string& text) {
  out += text;
  out += CrLf;
}

std::string Tabulation(const ReportInput& input, bool ansi) {
  std::string out;
  Line(out, input.config.TitleLine);
  if (!ansi) Line(out, "");
  Line(out, Color(ansi, 13, 0) + "VOTE TABULATION AS OF " + input.date);
  Line(out, "");
  Line(out, "");
  Line(out, Color(ansi, 9, 0) + "Total    Choice");
  Line(out, Color(ansi, 8, 0) + Rule());
  for (std::size_t i = 0; i < input.choice_items.size(); ++i) {
    Line(out, Color(ansi, 14, 0) + Fitted(input.counts.at(i), kCountWidth) + Color(ansi, 11, 0) +
                  input.choice_items[i]);
  }
  Line(out, "");
  if (!input.config.FooterLine.empty()) Line(out, Color(ansi, 15, 0) + input.config.FooterLine);
  return out;
}

std::string VotingLog(const ReportInput& input, bool ansi) {
  std::string out;
  Line(out, input.config.TitleLine);
  Line(out, Color(ansi, 13, 0) + "VOTING LOG AS OF " + input.date);
  Line(out, "");
  Line(out, "");
  for (std::size_t i = 0; i < input.choice_items.size(); ++i) {
    Line(out, Color(ansi, 15, 0) + SignedNumberText(static_cast<int>(i + 1)) + Color(ansi, 7, 0) + " =" +
                  Color(ansi, 10, 0) + input.choice_items[i]);
  }
  Line(out, "");
  Line(out, Color(ansi, 3, 0) +
                "The \"Vote\" below cooresponds to the choice above that the user selected.");
  Line(out, "");
  Line(out, "");
  Line(out, Color(ansi, 2, 0) + "Vote    Name                                      Date");
  Line(out, Color(ansi, 8, 0) + Rule());
  for (const VoterRecord& voter : input.voters) {
    // The name field is shown as stored, fill blanks included, to keep the
    // date column in place.
    Line(out, Color(ansi, 12, 0) + Fitted(voter.choice, kChoiceWidth) + Color(ansi, 11, 0) +
                  voter.name + "  " + Color(ansi, 7, 0) + voter.date);
  }
  Line(out, "");
  if (!input.config.FooterLine.empty()) Line(out, Color(ansi, 15, 0) + input.config.FooterLine);
  return out;
}

}  // namespace

std::string TabulationAnsi(const ReportInput& input) { return Tabulation(input, true); }
std::string TabulationPlain(const ReportInput& input) { return Tabulation(input, false); }
std::string VotingLogAnsi(const ReportInput& input) { return VotingLog(input, true); }
std::string VotingLogPlain(const ReportInput& input) { return VotingLog(input, false); }

std::vector<ReportPath> ReportPaths(const PollConfig& config) {
  return {{config.TabulationAnsiPath, 9},
          {config.TabulationPlainPath, 10},
          {config.VotingLogAnsiPath, 11},
          {config.VotingLogPlainPath, 12}};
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
  std::string (*const builders[])(const ReportInput&) = {TabulationAnsi, TabulationPlain, VotingLogAnsi,
                                                         VotingLogPlain};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    WriteFileAtomically(ResolveReportPath(paths[i]), builders[i](input));
  }
}

}  // namespace pollwick
