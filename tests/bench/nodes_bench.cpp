// Sixteen nodes in one poll, each with an ANSI caller on a pseudo-terminal at
// the drawn ballot, and every caller presses Enter at the same moment: the
// votes are recorded one after another under the poll's lock, so each node
// but the first waits for it. The time is from the last Enter sent to the last
// "Thank you for voting!" received; counters: first_s (to the first thanks)
// and spread_s (first thanks to last). A node that takes the lock only some
// while after it is let go adds that while to every later node's thanks.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/bench/door_run.h"

namespace pollwick::bench {
namespace {

constexpr int kNodes = 16;
constexpr int kRuns = 5;
constexpr std::string_view kThanks = "Thank you for voting!";

struct Node {
  std::unique_ptr<CallerPty> pty;
  pid_t pid = -1;
  std::optional<SteadyClock::time_point> thanked;
};

// Each node its own configuration and drop file, one poll's files for all.
void WriteNodes(const ScratchDir& dir) {
  const std::string config = PollConfig();
  for (int n = 1; n <= kNodes; ++n) {
    const std::string drop = "DOOR" + std::to_string(n) + ".SYS";
    dir.Write("node" + std::to_string(n) + ".cfg", drop + config.substr(config.find("\r\n")));
    dir.Write(drop, DoorSys("Caller " + std::to_string(n)));
  }
}

struct Round {
  double last_s = 0;
  double first_s = 0;
};

std::optional<Round> PressEnterTogether() {
  ScratchDir dir;
  WriteNodes(dir);
  std::vector<Node> nodes(kNodes);
  for (int n = 0; n < kNodes; ++n) {
    nodes[static_cast<std::size_t>(n)].pty = std::make_unique<CallerPty>();
    nodes[static_cast<std::size_t>(n)].pid = Spawn(dir, {DoorBinary(), "node" + std::to_string(n + 1) + ".cfg"},
                                                   nodes[static_cast<std::size_t>(n)].pty->SlavePath());
  }
  const std::string last_choice = kChoices[std::size(kChoices) - 1];
  bool drawn = true;
  for (Node& node : nodes) {
    const auto limit = SteadyClock::now() + std::chrono::seconds(20);
    while (node.pty->Received().find(last_choice) == std::string::npos && SteadyClock::now() < limit) {
      node.pty->Take(100);
    }
    drawn = drawn && node.pty->Received().find(last_choice) != std::string::npos;
  }
  // The line editor of each ballot is ready once its screen is quiet.
  for (Node& node : nodes) node.pty->TakeUntilQuiet(200);
  for (Node& node : nodes) node.pty->Forget();
  std::optional<Round> round;
  if (drawn) {
    for (Node& node : nodes) node.pty->Send("\r");
    const auto entered = SteadyClock::now();
    const auto limit = entered + std::chrono::seconds(30);
    int thanked = 0;
    while (thanked < kNodes && SteadyClock::now() < limit) {
      for (Node& node : nodes) {
        if (node.thanked) continue;
        node.pty->Take(1);
        if (node.pty->Received().find(kThanks) != std::string::npos) {
          node.thanked = SteadyClock::now();
          ++thanked;
        }
      }
    }
    if (thanked == kNodes) {
      round = Round{};
      round->first_s = 1e9;
      for (const Node& node : nodes) {
        round->last_s = std::max(round->last_s, Seconds(*node.thanked - entered));
        round->first_s = std::min(round->first_s, Seconds(*node.thanked - entered));
      }
    }
  }
  for (Node& node : nodes) KillAndReap(node.pid);
  if (round && std::filesystem::file_size(dir.PathOf(kVoterFile)) != 52u * kNodes) round.reset();
  return round;
}

void SixteenNodesPressEnter(benchmark::State& state) {
  double first_s = 0;
  double spread_s = 0;
  for ([[maybe_unused]] auto _ : state) {
    const std::optional<Round> round = PressEnterTogether();
    if (!round) return state.SkipWithError("not every node thanked its caller for a stored vote");
    state.SetIterationTime(round->last_s);
    first_s = round->first_s;
    spread_s = round->last_s - round->first_s;
  }
  state.counters["first_s"] = first_s;
  state.counters["spread_s"] = spread_s;
}
BENCHMARK(SixteenNodesPressEnter)->Iterations(1)->Repetitions(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pollwick::bench
