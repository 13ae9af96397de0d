// Sixteen nodes run one booth of three polls at once, twenty rounds of them,
// with every caller on two nodes at the same time: each caller is counted
// once in each poll, and every poll's counts add up to its records. The doors
// run on the fast clock, so the pauses after each vote take a tenth of their
// time; the keys' timing stays the machine's.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNodes = 16;
constexpr int kBoothRounds = 20;
constexpr int kPolls = 3;
// A key lost all the same is sent again after this long without an answer.
constexpr Milliseconds kResendAfter{3000};
constexpr Milliseconds kRoundLimit{60000};
const std::vector<std::string> kBases{"one", "two", "three"};

PollSetup Poll(int index) {
  const std::string& base = kBases[static_cast<std::size_t>(index)];
  return BoothPoll(base, "Poll " + base, {"Yes", "No", "Maybe"});
}

// A caller's vote in a poll follows from the caller, so both of its nodes
// would cast the same one.
int ChoiceOf(int caller, int poll) { return (caller + poll) % 3 + 1; }
std::string NameOf(int caller) { return "Caller " + std::to_string(caller); }

// One node's door, answering whatever it last asked.
struct Node {
  std::unique_ptr<DoorProcess> door;
  int caller = 0;
  std::size_t answered = 0;  // bytes received when the last answer went out
  Clock::time_point asked{};
  std::string answer = {};
  // An answer waits for its prompt to settle; every node waits at once.
  Clock::time_point due{};
  bool pending = false;

  void Step() {
    if (pending) {
      if (Clock::now() < due) return;
      pending = false;
      Send(answer);
      return;
    }
    const std::string& received = door->caller().Received();
    if (received.size() == answered) {
      if (!answer.empty() && Clock::now() - asked > kResendAfter) Send(answer);
      return;
    }
    const std::string fresh = received.substr(answered);
    std::string reply;
    if (fresh.ends_with(kMenuPrompt)) {
      reply = MenuChoice(received) + "\r";
    } else if (fresh.ends_with("Select a Number: ")) {
      reply = std::to_string(ChoiceOf(caller, PollOnBallot(received))) + "\r";
    } else if (fresh.ends_with("]") && fresh.find("Press a key") != std::string::npos) {
      reply = " ";
    } else {
      return;
    }
    answered = received.size();
    answer = reply;
    due = Clock::now() + kPromptSettle;
    pending = true;
  }

  void Send(const std::string& keys) {
    door->caller().Send(keys);
    asked = Clock::now();
  }

  // The first poll the menu does not show as voted; "" (leave) when none.
  static std::string MenuChoice(const std::string& received) {
    const std::size_t menu = received.rfind("Polls\r\n\r\n");
    for (int poll = 1; poll <= kPolls; ++poll) {
      const std::string row = " " + std::to_string(poll) + ") Poll " + kBases[static_cast<std::size_t>(poll - 1)];
      const std::size_t at = received.find(row, menu);
      if (at != std::string::npos && received.compare(at + row.size(), 8, " (voted)") != 0) {
        return std::to_string(poll);
      }
    }
    return "";
  }

  // The poll whose ballot is shown: the one chosen at the last menu.
  static int PollOnBallot(const std::string& received) {
    const std::size_t prompt = received.rfind(kMenuPrompt);
    return received[prompt + kMenuPrompt.size()] - '1';
  }
};

TEST(BoothNodes, SixteenNodesTwentyRoundsEveryCallerOncePerPoll) {
  ScratchDir dir;
  for (int poll = 1; poll < kPolls; ++poll) dir.WriteLines(kBases[poll] + ".cfg", Poll(poll).ConfigLines());
  int callers = 0;
  for (int round = 0; round < kBoothRounds; ++round) {
    std::vector<Node> nodes;
    for (int n = 0; n < kNodes; ++n) {
      PollSetup node_config = Poll(0);
      node_config.drop_file = "node" + std::to_string(n) + ".sys";
      const std::string config_name = "node" + std::to_string(n) + ".cfg";
      dir.WriteLines(config_name, node_config.ConfigLines());
      const int caller = callers + n / 2;
      dir.WriteLines(node_config.drop_file, DoorSysLines("COM1:", NameOf(caller), "Node " + std::to_string(n), false));
      nodes.push_back(
          {.door = std::make_unique<DoorProcess>(dir, DoorSetup{.args = {config_name, "two.cfg", "three.cfg"},
                                                                .program = kTestDoorBinary,
                                                                .caller = CallerLine::kPty,
                                                                .sysop_pty = false,
                                                                .environment = {kFastClockVariable}}),
           .caller = caller});
    }
    callers += kNodes / 2;
    const auto deadline = Clock::now() + kRoundLimit;
    for (bool running = true; running && Clock::now() < deadline;) {
      PumpStreams(Milliseconds(10));
      running = false;
      for (Node& node : nodes) {
        if (node.door->Ended()) continue;
        running = true;
        node.Step();
      }
    }
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      ASSERT_EQ(nodes[n].door->WaitExit(), 0)
          << "round " << round << " node " << n << ": " << Printable(nodes[n].door->Stderr());
    }
  }

  for (int poll = 0; poll < kPolls; ++poll) {
    SCOPED_TRACE(kBases[static_cast<std::size_t>(poll)]);
    const PollSetup setup = Poll(poll);
    const std::vector<Vote> votes = ParseVoterFile(dir.Read(setup.VoterFile()).value_or(""));
    std::map<std::string, int> recorded;
    std::vector<int> expected_counts(3, 0);
    for (const Vote& vote : votes) EXPECT_EQ(recorded[vote.name]++, 0) << vote.name << " recorded twice";
    for (int caller = 0; caller < callers; ++caller) {
      EXPECT_EQ(recorded[NameOf(caller)], 1) << NameOf(caller);
      ++expected_counts[static_cast<std::size_t>(ChoiceOf(caller, poll) - 1)];
    }
    EXPECT_EQ(votes.size(), static_cast<std::size_t>(callers));
    EXPECT_EQ(dir.Read(setup.TallyFile()), TallyBytes(expected_counts));
  }
}

}  // namespace
}  // namespace pollwick::process_testing
