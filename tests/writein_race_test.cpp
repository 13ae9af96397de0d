// Two nodes add different answers at the same moment, round after round:
// in a poll of 8 choices both land, as 9 and 10; in one of 9 one lands and
// the other caller is told no more can be added, sees the ballot again and
// votes for a choice. Either way every answer is in the answer file once and
// the counts add up to the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

constexpr int kRounds = 20;

struct Node {
  std::unique_ptr<DoorProcess> door;
  std::string answer;
};

void CheckRound(const ScratchDir& dir, std::size_t configured, const std::vector<Node>& nodes, int round) {
  SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(configured) + " choices");
  const std::string added = dir.Read("poll.add").value_or("");
  const std::vector<Vote> votes = ParseVoterFile(dir.Read("poll.log").value_or(""));
  const std::string tally = dir.Read("poll.tab").value_or("");
  int sum = 0;
  for (std::size_t at = 0; at + 1 < tally.size(); at += 2) {
    sum += static_cast<unsigned char>(tally[at]) | (static_cast<unsigned char>(tally[at + 1]) << 8);
  }
  EXPECT_EQ(votes.size(), 2u);
  EXPECT_EQ(sum, static_cast<int>(votes.size()));
  std::size_t lines = 0;
  for (const Node& node : nodes) {
    const std::size_t found = added.find("\t" + node.answer + "\r\n");
    const std::size_t again = added.find("\t" + node.answer + "\r\n", found + 1);
    EXPECT_EQ(again, std::string::npos) << node.answer << " twice: " << Printable(added);
    lines += found == std::string::npos ? 0 : 1;
  }
  const std::size_t room = 10 - configured;
  EXPECT_EQ(lines, std::min<std::size_t>(room, 2)) << Printable(added);
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), static_cast<long>(lines));
  if (room >= 2) {
    EXPECT_NE(added.find("9\t"), std::string::npos);
    EXPECT_NE(added.find("10\t"), std::string::npos);
  }
}

// Waits until the caller is thanked (false) or told the poll is full (true).
bool ThankedOrFull(DoorProcess& door, std::size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  for (;;) {
    const std::string got = door.caller().Received().substr(from);
    if (got.find("No more answers can be added.") != std::string::npos) return true;
    if (got.find("Thank you for voting!") != std::string::npos) return false;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "neither thanked nor told the poll is full: " << Printable(got);
      return false;
    }
    PumpStreams(Milliseconds(100));
  }
}

// One fresh poll of `configured` choices and its two nodes, each with its
// own copy of the configuration.
struct RacePoll {
  std::size_t configured = 0;
  ScratchDir dir;
  std::vector<Node> nodes;
  std::vector<std::size_t> from;  // where each caller's bytes stood before the answers
  int told_full = 0;
};

void StartPoll(RacePoll& race, int round) {
  PollSetup poll;
  poll.option_line = "writein";
  for (std::size_t i = 1; i <= race.configured; ++i) poll.choices.push_back("Choice " + std::to_string(i));
  const std::vector<std::string> names{"FIRST CALLER", "SECOND CALLER"};
  for (std::size_t n = 0; n < names.size(); ++n) {
    const std::string node = "node" + std::to_string(n + 1);
    poll.drop_file = node + ".sys";
    race.dir.WriteLines(node + ".cfg", poll.ConfigLines());
    race.dir.WriteLines(node + ".sys", DoorSysLines("COM1:", names[n], "Here", false));
    race.nodes.push_back(
        {std::make_unique<DoorProcess>(race.dir, DoorSetup{.args = {node + ".cfg"}, .caller = CallerLine::kPty}),
         "Answer " + std::to_string(round) + (n == 0 ? "a" : "b")});
  }
}

// The polls of 8 and of 9 choices side by side, each step taken on all
// four nodes before the next.
void RunRound(int round) {
  std::vector<std::unique_ptr<RacePoll>> polls;
  for (const std::size_t configured : {8u, 9u}) {
    polls.push_back(std::make_unique<RacePoll>());
    polls.back()->configured = configured;
    StartPoll(*polls.back(), round);
  }
  for (auto& race : polls) {
    for (Node& node : race->nodes) ASSERT_TRUE(node.door->WaitForCaller("Select a Number: "));
  }
  PumpFor(kPromptSettle);
  for (auto& race : polls) {
    for (Node& node : race->nodes) node.door->caller().Send(std::to_string(race->configured + 1) + "\r");
  }
  for (auto& race : polls) {
    for (Node& node : race->nodes) ASSERT_TRUE(node.door->WaitForCaller("Your answer: "));
  }
  PumpFor(kPromptSettle);
  for (auto& race : polls) {
    for (Node& node : race->nodes) race->from.push_back(node.door->caller().Received().size());
  }
  // The two callers of a poll at once.
  for (auto& race : polls) {
    for (Node& node : race->nodes) node.door->caller().Send(node.answer + "\r");
  }
  for (auto& race : polls) {
    for (std::size_t n = 0; n < race->nodes.size(); ++n) {
      DoorProcess& door = *race->nodes[n].door;
      if (!ThankedOrFull(door, race->from[n])) continue;
      ++race->told_full;
      ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
      PumpFor(kPromptSettle);
      door.caller().Send("1\r");
    }
  }
  for (auto& race : polls) {
    for (Node& node : race->nodes) {
      EXPECT_TRUE(node.door->WaitForCaller("Thank you for voting!"));
      EXPECT_EQ(node.door->WaitExit(), 0);
    }
    EXPECT_EQ(race->told_full, race->configured == 9 ? 1 : 0);
    CheckRound(race->dir, race->configured, race->nodes, round);
  }
}

TEST(SlowWriteInRace, BothAnswersLandOrOneCallerVotesAgain) {
  for (int round = 1; round <= kRounds; ++round) ASSERT_NO_FATAL_FAILURE(RunRound(round));
}

}  // namespace
}  // namespace pollwick::process_testing
