// The same caller on two nodes at once, both at the ballot, Enter sent to both
// in one loop: one node thanks the caller and stores the vote, the other says
// nothing of a vote and turns the caller away. However close the two Enters
// come, each round ends with one thank-you, one record and one count.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

constexpr int kRounds = 20;
// Rounds run side by side in directories of their own, this many at a time.
constexpr int kRoundsAtOnce = 5;
const std::string kThanks = "Thank you for voting!";

struct Round {
  ScratchDir dir;
  std::array<std::unique_ptr<DoorProcess>, 2> nodes;
};

std::unique_ptr<Round> StartRound(const PollSetup& poll) {
  auto round = std::make_unique<Round>();
  for (int node = 0; node < 2; ++node) {
    PollSetup config = poll;
    config.drop_file = "node" + std::to_string(node) + ".sys";
    const std::string config_name = "node" + std::to_string(node) + ".cfg";
    round->dir.WriteLines(config_name, config.ConfigLines());
    round->dir.WriteLines(config.drop_file, DoorSysLines("COM1:", "SAME CALLER", "Node", true));
    round->nodes[static_cast<std::size_t>(node)] = std::make_unique<DoorProcess>(
        round->dir, DoorSetup{.args = {config_name}, .caller = CallerLine::kPty, .sysop_pty = false});
  }
  return round;
}

void ExpectOneVote(Round& round, const PollSetup& poll, int number) {
  SCOPED_TRACE("round " + std::to_string(number));
  int thanked = 0;
  for (auto& node : round.nodes) {
    EXPECT_EQ(node->WaitExit(), 0) << Printable(node->Stderr());
    if (node->caller().Received().find(kThanks) != std::string::npos) ++thanked;
  }
  EXPECT_EQ(thanked, 1);
  EXPECT_EQ(round.dir.Read(poll.VoterFile()), VoterFileBytes({{"Same Caller", TodayDate(), 1}}));
  EXPECT_EQ(round.dir.Read(poll.TallyFile()), TallyBytes({1, 0}));
}

TEST(SameCallerRace, TwoNodesThankAndCountTheCallerOnce) {
  PollSetup poll;
  poll.choices = {"Yes", "No"};
  for (int first = 0; first < kRounds; first += kRoundsAtOnce) {
    std::vector<std::unique_ptr<Round>> rounds;
    rounds.reserve(kRoundsAtOnce);
    for (int i = 0; i < kRoundsAtOnce; ++i) rounds.push_back(StartRound(poll));
    for (auto& round : rounds) {
      for (auto& node : round->nodes) ASSERT_TRUE(node->WaitForCaller(kBallotReady));
    }
    for (auto& round : rounds) {
      for (auto& node : round->nodes) node->caller().Send("\r");
    }
    for (int i = 0; i < kRoundsAtOnce; ++i) ExpectOneVote(*rounds[static_cast<std::size_t>(i)], poll, first + i + 1);
  }
}

}  // namespace
}  // namespace pollwick::process_testing
