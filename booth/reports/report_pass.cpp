// The voting logs are begun before the counts are known and finished after
// them; a fault on the way only stops the logs from being written from the
// pass, and the reports are then written in turn, as without it.
#include "booth/reports/report_pass.h"

#include <exception>
#include <utility>

#include "booth/reports/report_files.h"
#include "booth/reports/report_text.h"
#include "platform/files/files.h"

namespace pollwick {

struct ReportsFromThePass::Logs {
  Logs(const std::string& ansi_path, const std::string& plain_path)
      : ansi_file(ansi_path), plain_file(plain_path), ansi(&ansi_file), plain(&plain_file) {}

  void Add(std::string_view records) {
    ansi_rows.Add(records, ansi);
    plain_rows.Add(records, plain);
  }

  AtomicFileWriter ansi_file;
  AtomicFileWriter plain_file;
  ReportText ansi;
  ReportText plain;
  const VoteRows ansi_rows{Copy::kAnsi};
  const VoteRows plain_rows{Copy::kPlain};
};

ReportsFromThePass::ReportsFromThePass(const PollConfig& config, std::vector<std::string> choice_items,
                                       std::string date)
    : sweep_(std::in_place), config_(config), items_(std::move(choice_items)), date_(std::move(date)) {
  try {
    const std::vector<ReportPath> paths = ReportPaths(config_);
    logs_ = std::make_unique<Logs>(ResolveReportPath(paths[2]), ResolveReportPath(paths[3]));
    // Two names of one file are written one after the other, as WriteReports
    // writes them.
    if (logs_->ansi_file.TargetPath() == logs_->plain_file.TargetPath()) {
      logs_.reset();
      return;
    }
    VotingLogHead(config_, items_, date_, Copy::kAnsi, logs_->ansi);
    VotingLogHead(config_, items_, date_, Copy::kPlain, logs_->plain);
  } catch (const std::exception&) {
    logs_.reset();
  }
}

ReportsFromThePass::~ReportsFromThePass() = default;

void ReportsFromThePass::Add(std::string_view records) {
  if (!logs_) return;
  try {
    logs_->Add(records);
    added_ += records.size() / kVoterRecordSize;
  } catch (const std::exception&) {
    logs_.reset();
  }
}

void ReportsFromThePass::Finish(const std::vector<std::int16_t>& counts, const VoterRecords& voters) {
  // The sweep ends with the writing, however it ends.
  struct EndSweep {
    std::optional<TemporarySweep>& sweep;
    ~EndSweep() { sweep.reset(); }
  } end_sweep{sweep_};
  if (!logs_ || voters.size() < added_) {
    logs_.reset();
    WriteReports(ReportInput{config_, items_, counts, voters, date_});
    return;
  }
  const std::unique_ptr<Logs> logs = std::move(logs_);
  WriteTabulations(ReportInput{config_, items_, counts, voters, date_});
  voters.VisitBlocksFrom(added_, [&logs](std::string_view records) {
    logs->Add(records);
    return true;
  });
  VotingLogTail(config_, Copy::kAnsi, logs->ansi);
  VotingLogTail(config_, Copy::kPlain, logs->plain);
  logs->ansi.Flush();
  logs->plain.Flush();
  logs->ansi_file.Commit();
  logs->plain_file.Commit();
}

}  // namespace pollwick
