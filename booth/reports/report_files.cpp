// The report files written from their texts (report_text.h), each through a
// temporary renamed over it.
#include "booth/reports/report_files.h"

#include <optional>
#include <string_view>

#include "booth/reports/report_text.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/temporary_sweep.h"

namespace pollwick {

namespace {

void TabulationAnsiTo(const ReportInput& input, ReportText& out) {
  Tabulation(input.config, input.choice_items, input.counts, input.date, Copy::kAnsi, out);
}
void TabulationPlainTo(const ReportInput& input, ReportText& out) {
  Tabulation(input.config, input.choice_items, input.counts, input.date, Copy::kPlain, out);
}

void VotingLog(const ReportInput& input, Copy copy, ReportText& out) {
  VotingLogHead(input.config, input.choice_items, input.date, copy, out);
  const VoteRows rows(copy);
  input.voters.ForEachBlock([&](std::string_view records) { rows.Add(records, out); });
  VotingLogTail(input.config, copy, out);
}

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
  VotingLogHead(input.config, input.choice_items, input.date, Copy::kAnsi, ansi);
  VotingLogHead(input.config, input.choice_items, input.date, Copy::kPlain, plain);
  const VoteRows ansi_rows(Copy::kAnsi);
  const VoteRows plain_rows(Copy::kPlain);
  input.voters.ForEachBlock([&](std::string_view records) {
    ansi_rows.Add(records, ansi);
    plain_rows.Add(records, plain);
  });
  VotingLogTail(input.config, Copy::kAnsi, ansi);
  VotingLogTail(input.config, Copy::kPlain, plain);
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
  const TemporarySweep sweep;
  WriteTabulations(input);
  const std::vector<ReportPath> paths = ReportPaths(input.config);
  WriteVotingLogs(input, ResolveReportPath(paths[2]), ResolveReportPath(paths[3]));
}

void WriteTabulations(const ReportInput& input) {
  const std::vector<ReportPath> paths = ReportPaths(input.config);
  WriteReport(input, ResolveReportPath(paths[0]), TabulationAnsiTo);
  WriteReport(input, ResolveReportPath(paths[1]), TabulationPlainTo);
}

}  // namespace pollwick
