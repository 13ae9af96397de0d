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

std::string Locate(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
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
  const std::vector<std::string> names{"Caller Alpha", "Caller Bravo", "Caller Charlie", "Caller Delta",
                                       "Caller Echo",  "Caller Foxtrot", "Caller Golf",  "Caller Hotel",
                                       "Caller India", "Same Caller",   "Same Caller",  "Same Caller"};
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

  std::vector<int> counts(3, 0);
  for (const Vote& vote : votes) {
    if (vote.choice >= 1 && vote.choice <= 3) ++counts[static_cast<std::size_t>(vote.choice - 1)];
  }
  // The tally agrees with the voter file, and the reports with both.
  ExpectPollFiles(dir, poll, counts, votes, date);
}

}  // namespace
}  // namespace pollwick::process_testing
