// The four reports written from a pass over the voter file that something
// else makes (the voter check under the poll's lock, the damage check of /R):
// the voting logs take the records as the pass reads them, the rest comes
// once the counts are known, so the voter file is read once for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "booth/config/poll_config.h"
#include "booth/store/voter_records.h"
#include "platform/files/temporary_sweep.h"

namespace pollwick {

class ReportsFromThePass {
 public:
  // Opens the voting logs' temporaries and writes what comes before their
  // lists of votes. choice_items are " " + text + " ", one per choice.
  ReportsFromThePass(const PollConfig& config, std::vector<std::string> choice_items, std::string date);
  // Without Finish the reports stay as they were.
  ~ReportsFromThePass();
  ReportsFromThePass(const ReportsFromThePass&) = delete;
  ReportsFromThePass& operator=(const ReportsFromThePass&) = delete;

  // The next records of the voter file, whole 52-byte ones, in file order.
  // A fault here or in the start is kept for Finish: neither throws, as
  // they come before the vote is written.
  void Add(std::string_view records);

  // Writes the tabulations of counts and the logs' rows of the records of
  // voters past those added, and replaces the four files as WriteReports
  // does, tabulation first. After a kept fault, or when the logs are two
  // names of one file, WriteReports writes all four from voters instead,
  // and fails where it fails. voters begins with the records added.
  void Finish(const std::vector<std::int16_t>& counts, const VoterRecords& voters);

  const std::vector<std::string>& Items() const { return items_; }

 private:
  struct Logs;

  // The four files' directories listed once for dead temporaries, from the
  // start to the end of Finish.
  std::optional<TemporarySweep> sweep_;
  const PollConfig& config_;
  std::vector<std::string> items_;
  std::string date_;
  std::unique_ptr<Logs> logs_;  // empty once the logs cannot be written from the pass
  std::size_t added_ = 0;       // records added
};

}  // namespace pollwick
