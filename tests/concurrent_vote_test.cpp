// Several nodes of a BBS run the same poll at once: every caller is counted
// once, however the votes interleave, and the reports show the final state.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

std::string Locate(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

// The voter file's 52-byte records in byte order.
std::string SortedRecords(const std::string& bytes) {
  std::vector<std::string> records;
  for (std::size_t at = 0; at < bytes.size(); at += 52) records.push_back(bytes.substr(at, 52));
  std::sort(records.begin(), records.end());
  std::string sorted;
  for (const std::string& record : records) sorted += record;
  return sorted;
}

// Where a voting log's rows start: the line after the table's rule.
std::size_t RowsStart(const std::string& log) {
  const std::size_t rule = log.find(std::string(75, '\xC4'));
  if (rule == std::string::npos) return log.size();
  const std::size_t end = log.find("\r\n", rule);
  return end == std::string::npos ? log.size() : end + 2;
}

// The first `count` rows of a voting log, each without its CR LF.
std::vector<std::string> Rows(const std::string& log, std::size_t count) {
  std::vector<std::string> rows;
  for (std::size_t at = RowsStart(log); rows.size() < count;) {
    const std::size_t end = log.find("\r\n", at);
    if (end == std::string::npos) break;
    rows.push_back(log.substr(at, end - at));
    at = end + 2;
  }
  return rows;
}

// The log with its first `count` rows in byte order.
std::string SortedRows(const std::string& log, std::size_t count) {
  std::vector<std::string> rows = Rows(log, count);
  std::sort(rows.begin(), rows.end());
  std::string sorted = log.substr(0, RowsStart(log));
  std::size_t rest = RowsStart(log);
  for (const std::string& row : rows) {
    sorted += row + "\r\n";
    rest += row.size() + 2;
  }
  return sorted + log.substr(std::min(rest, log.size()));
}

TEST(ConcurrentVote, TwelveNodesVotingAtOnceCountEveryCallerOnce) {
  ScratchDir dir;
  PollSetup poll;
  poll.choices = {"Yes", "No", "Maybe"};
  // Entries of 7: the list's brackets in column ceil((80 - 9) / 2) - 1 = 35.
  auto highlighted = [&](int item) {
    std::string entry = poll.Item(static_cast<std::size_t>(item));
    entry.resize(7, ' ');
    return Locate(7 + item, 36) + Color(0, 7) + entry;
  };
  // Nine callers of their own and one who calls on three nodes at once.
  const std::vector<std::string> names{"Caller Alpha", "Caller Bravo",   "Caller Charlie", "Caller Delta",
                                       "Caller Echo",  "Caller Foxtrot", "Caller Golf",    "Caller Hotel",
                                       "Caller India", "Same Caller",    "Same Caller",    "Same Caller"};
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (std::size_t node = 0; node < names.size(); ++node) {
    PollSetup config = poll;
    config.drop_file = "node" + std::to_string(node) + ".sys";
    const std::string config_name = "node" + std::to_string(node) + ".cfg";
    dir.WriteLines(config_name, config.ConfigLines());
    dir.WriteLines(config.drop_file, DoorSysLines("COM1:", names[node], "Node " + std::to_string(node), true));
    doors.push_back(std::make_unique<DoorProcess>(
        dir, DoorSetup{.args = {config_name}, .caller = CallerLine::kPty, .sysop_pty = false}));
  }

  // Node n votes for choice n % 3 + 1; the Enter keys go out together.
  auto choice_of = [](std::size_t node) { return static_cast<int>(node % 3) + 1; };
  for (std::size_t node = 0; node < doors.size(); ++node) {
    DoorProcess& door = *doors[node];
    ASSERT_TRUE(door.WaitForCaller(highlighted(1))) << "node " << node;
    for (int item = 2; item <= choice_of(node); ++item) {
      door.caller().Send("\x1b[B");
      ASSERT_TRUE(door.WaitForCaller(highlighted(item))) << "node " << node;
    }
  }
  for (auto& door : doors) door->caller().Send("\r");
  for (std::size_t node = 0; node < doors.size(); ++node) {
    EXPECT_EQ(doors[node]->WaitExit(), 0) << "node " << node << ": " << Printable(doors[node]->Stderr());
  }
  const std::string date = TodayDate();

  const std::optional<std::string> voter_file = dir.Read(poll.VoterFile());
  ASSERT_TRUE(voter_file.has_value());
  EXPECT_EQ(voter_file->size(), 10u * 52u);
  const std::vector<Vote> votes = ParseVoterFile(*voter_file);
  std::map<std::string, int> recorded;
  for (const Vote& vote : votes) {
    EXPECT_EQ(recorded.count(vote.name), 0u) << vote.name << " recorded twice";
    recorded[vote.name] = vote.choice;
    EXPECT_EQ(vote.date, date);
  }
  const std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(recorded.size(), distinct.size());
  for (std::size_t node = 0; node < 9; ++node) {
    EXPECT_EQ(recorded[names[node]], choice_of(node)) << names[node];
  }
  // Whichever of the three nodes recorded first holds the vote.
  EXPECT_TRUE(recorded["Same Caller"] >= 1 && recorded["Same Caller"] <= 3);

  // The tally agrees with the voter file, and the reports with both: the
  // golden files of the choice that Same Caller's vote holds. The nodes record
  // in whatever order they win the lock, so the voter file's records and the
  // log's rows are compared in sorted order, and their order is checked
  // against the voter file.
  const std::string scenario = "concurrent_vote/same_caller_chose_" + std::to_string(recorded["Same Caller"]);
  ExpectFilesAsFixture(dir, scenario, {poll.TallyFile(), poll.tabulation_ansi, poll.tabulation_plain});
  const std::optional<std::string> golden_voters = FixtureBytes(scenario, poll.VoterFile());
  ASSERT_TRUE(golden_voters.has_value());
  EXPECT_TRUE(SameBytes(SortedRecords(*voter_file), SortedRecords(*golden_voters))) << "in " << poll.VoterFile();
  for (const std::string& log_name : {poll.log_ansi, poll.log_plain}) {
    const std::optional<std::string> log = dir.Read(log_name);
    const std::optional<std::string> golden_log = FixtureBytes(scenario, log_name);
    ASSERT_TRUE(log.has_value()) << log_name << " is missing";
    ASSERT_TRUE(golden_log.has_value());
    EXPECT_TRUE(SameBytes(SortedRows(*log, votes.size()), SortedRows(*golden_log, votes.size()))) << "in " << log_name;
    const std::vector<std::string> rows = Rows(*log, votes.size());
    ASSERT_EQ(rows.size(), votes.size()) << log_name;
    for (std::size_t i = 0; i < votes.size(); ++i) {
      EXPECT_NE(rows[i].find(votes[i].name), std::string::npos)
          << log_name << " row " << i << ": " << Printable(rows[i]);
    }
  }
}

}  // namespace
}  // namespace pollwick::process_testing
