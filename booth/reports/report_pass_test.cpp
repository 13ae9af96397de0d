#include "booth/reports/report_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "booth/reports/report_files.h"
#include "platform/base/fatal_error.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

namespace fs = std::filesystem;

class ReportPass : public testing::Test {
 protected:
  ReportPass() {
    config.TitleLine = "Best Poll";
    config.FooterLine = "Thanks for voting";
    config.TabulationAnsiPath = (dir / "tab.ans").string();
    config.TabulationPlainPath = (dir / "tab.asc").string();
    config.VotingLogAnsiPath = (dir / "log.ans").string();
    config.VotingLogPlainPath = (dir / "log.asc").string();
    for (int i = 0; i < 7; ++i) {
      records.push_back(
          MakeVoterRecord("Voter " + std::to_string(i), "12-20-1998", static_cast<std::int16_t>(i % 3 + 1)));
    }
  }
  ReportInput Input() const { return ReportInput{config, items, counts, records, "12-21-1998"}; }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The first `count` records as a pass hands them over, in two blocks.
  void AddFirst(ReportsFromThePass& reports, std::size_t count) const {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) bytes += EncodeVoterRecord(records[i]);
    const std::size_t split = count / 2 * kVoterRecordSize;
    reports.Add(std::string_view(bytes).substr(0, split));
    reports.Add(std::string_view(bytes).substr(split));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test_support::ScratchDir scratch_;
  const fs::path& dir = scratch_.path();
  PollConfig config;
  std::vector<std::string> items{" Yes ", " No ", " Maybe "};
  std::vector<std::int16_t> counts{3, 2, 2};
  std::vector<VoterRecord> records;
};

// The records a pass handed over and those the vote added after them make
// the same four files as WriteReports makes from all of them.
TEST_F(ReportPass, WritesTheFilesWriteReportsWrites) {
  for (const std::size_t added : {std::size_t{0}, std::size_t{6}, std::size_t{7}}) {
    SCOPED_TRACE(added);
    std::ofstream(dir / "log.asc") << std::string(5000, 'x');
    {
      ReportsFromThePass reports(config, items, "12-21-1998");
      AddFirst(reports, added);
      reports.Finish(counts, records);
    }
    EXPECT_EQ(Read(dir / "tab.ans"), TabulationAnsi(Input()));
    EXPECT_EQ(Read(dir / "tab.asc"), TabulationPlain(Input()));
    EXPECT_EQ(Read(dir / "log.ans"), VotingLogAnsi(Input()));
    EXPECT_EQ(Read(dir / "log.asc"), VotingLogPlain(Input()));
    EXPECT_EQ(Names(), (std::vector<std::string>{"log.ans", "log.asc", "tab.ans", "tab.asc"}));
  }
}

// Without Finish (the vote was not stored) nothing is replaced and no
// temporary stays.
TEST_F(ReportPass, UnfinishedLeavesTheReportsAsTheyWere) {
  std::ofstream(dir / "log.ans") << "old";
  {
    ReportsFromThePass reports(config, items, "12-21-1998");
    AddFirst(reports, 7);
  }
  EXPECT_EQ(Read(dir / "log.ans"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"log.ans"});
}

// A log that cannot be begun is no fault until Finish, which then fails as
// WriteReports fails, the reports before it written; two names of one file
// leave the plain copy, as WriteReports leaves it.
TEST_F(ReportPass, LogsThatCannotBeWrittenFromThePassAreWrittenAsWriteReportsWritesThem) {
  config.VotingLogPlainPath = (dir / "nowhere" / "log.asc").string();
  {
    ReportsFromThePass reports(config, items, "12-21-1998");
    AddFirst(reports, 7);
    try {
      reports.Finish(counts, records);
      ADD_FAILURE() << "no DoorFailure";
    } catch (const DoorFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find("nowhere"), std::string::npos) << failure.what();
    }
  }
  EXPECT_EQ(Read(dir / "tab.asc"), TabulationPlain(Input()));
  EXPECT_EQ(Read(dir / "log.ans"), VotingLogAnsi(Input()));

  config.VotingLogPlainPath = (dir / "log.asc").string();
  fs::remove(dir / "log.ans");
  fs::create_symlink("log.asc", dir / "log.ans");
  ReportsFromThePass reports(config, items, "12-21-1998");
  AddFirst(reports, 3);
  reports.Finish(counts, records);
  EXPECT_EQ(Read(dir / "log.asc"), VotingLogPlain(Input()));
  EXPECT_EQ(Names(), (std::vector<std::string>{"log.ans", "log.asc", "tab.ans", "tab.asc"}));
}

}  // namespace
}  // namespace pollwick
