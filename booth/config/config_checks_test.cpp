#include "booth/config/config_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

// A report line on a file of a poll of the run is the fault of its line; any
// other report path passes. The booth's polls guard each other's files.
TEST(ReportLines, AReportOnAFileOfAPollOfTheRunIsAFaultOfItsLine) {
  test_support::ScratchDir dir(test_support::ScratchDir::kWorkingDirectory);
  std::filesystem::create_directory("reports");
  // The link's target is relative to reports, so it means second.jnl beside the configurations.
  // That file is not created, so the check has to follow a link to a file that does not exist yet.
  std::filesystem::create_symlink("../second.jnl", "reports/journal.txt");
  const std::vector<PollOfTheRun> booth = {{"first.cfg", "first"}, {"second.cfg", "second"}};
  const struct {
    const char* name;
    int line;  // 9-12
    const char* path;
    const char* names;  // in the sysop's note; nullptr: no fault
  } cases[] = {
      {"its own report", 9, "first.txt", nullptr},
      {"a report in another directory", 10, "reports/first.tab", nullptr},
      {"its own voter file", 11, "first.log", "voter file of config file first.cfg first.log"},
      {"another poll's tally file in capitals", 12, "SECOND.TAB", "tally file of config file second.cfg second.tab"},
      {"another poll's journal through a link", 9, "reports/journal.txt",
       "journal file of config file second.cfg second.jnl"},
      {"a lock file by a longer way", 10, "reports/../first.lck", "lock file of config file first.cfg first.lck"},
      {"a configuration", 11, "Second.cfg", "config file second.cfg"},
      {"a ballot screen", 12, "first.ASC", "plain ballot screen of config file first.cfg first.asc"},
      {"the sysop's log", 9, "pollwick.log", "sysop's log pollwick.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PollConfig config;
    config.BaseName = "first";
    // These four match no file of either poll; first.ans.txt is close to the ballot screen
    // first.ans but is another name.
    config.TabulationAnsiPath = "first.ans.txt";
    config.TabulationPlainPath = "first-tab.txt";
    config.VotingLogAnsiPath = "first-log.ans";
    config.VotingLogPlainPath = "first-log.txt";
    std::string* const lines[] = {&config.TabulationAnsiPath, &config.TabulationPlainPath, &config.VotingLogAnsiPath,
                                  &config.VotingLogPlainPath};
    *lines[c.line - 9] = c.path;
    const std::optional<SetupFault> fault = CheckReportLines(config, booth);
    if (c.names == nullptr) {
      // The streamed note is evaluated only when the expectation fails, so an empty fault is not
      // dereferenced.
      EXPECT_FALSE(fault) << fault->sysop_note;
      continue;
    }
    // Ends the test here, since the lines below read through fault.
    ASSERT_TRUE(fault);
    const std::string line = std::to_string(c.line);
    EXPECT_EQ(fault->caller_message, "Invalid filename on line " + line + " of Pollwick config file!");
    EXPECT_NE(fault->sysop_note.find("line " + line + ": the report path " + c.path + " names the " + c.names),
              std::string::npos)
        << fault->sysop_note;
  }
}

}  // namespace
}  // namespace pollwick
