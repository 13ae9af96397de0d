// The four report files rewritten after every vote: the tabulation (votes per
// choice) and the voting log (legend and every vote cast), each as an ANSI copy
// with colour sequences and a plain copy without.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "booth/config/poll_config.h"
#include "booth/store/voter_records.h"

namespace pollwick {

struct ReportInput {
  const PollConfig& config;
  const std::vector<std::string>& choice_items;  // " " + text + " ", one per choice
  const std::vector<std::int16_t>& counts;       // at least one per choice
  VoterRecords voters;                           // in file order, the new vote included
  std::string date;                              // MM-DD-YYYY
};

// The exact bytes of each file. The ANSI copies carry colour sequences whether
// or not the caller has ANSI.
std::string TabulationAnsi(const ReportInput& input);
std::string TabulationPlain(const ReportInput& input);
std::string VotingLogAnsi(const ReportInput& input);
std::string VotingLogPlain(const ReportInput& input);

// A report's path as the door opens it and the configuration line it comes from.
struct ReportPath {
  std::string path;  // a relative one in the poll's directory
  int config_line;
};
// The four, in the order they are written: tabulation first.
std::vector<ReportPath> ReportPaths(const PollConfig& config);
// The host path of a report; an empty line is a DoorFailure naming the line.
std::string ResolveReportPath(const ReportPath& report);

// Replaces the four files at the configured paths, tabulation first, each
// through a temporary file so a reader never sees half a report. The voting
// logs go out in large blocks as the records are read, never whole in memory.
// A path that cannot be written is a DoorFailure naming it.
void WriteReports(const ReportInput& input);
// The two tabulations alone, as WriteReports writes them first.
void WriteTabulations(const ReportInput& input);

}  // namespace pollwick
