// How long a caller on a serial line waits for the ballot: from the door's
// start to the last byte of the ballot list arriving on the caller's side of a
// pseudo-terminal, each beside a baseline measured in the same run.
//
// - Screen60k_Door: a 60000-byte ANSI ballot screen, no earlier voters.
//   Screen60k_Cat: `cat` of the same file to the same kind of line, until the
//   last byte arrives.
// - StartVoters_Door/100000: the same screen and 100,000 earlier voters.
//   StartVoters_NonePlusRead/100000: the same door with no earlier voter, plus
//   one read of the 100,000-voter file through a 64 KB buffer.
//
// Each repetition is one run; the medians are the figures to compare.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "tests/bench/door_run.h"

namespace pollwick::bench {
namespace {

constexpr int kRuns = 15;

// A poll for the ANSI caller with `voters` earlier voters and `screen` as its
// ballot screen; knows what the caller receives up to the drawn list.
struct BallotPoll {
  BallotPoll(const std::string& screen, int voters) {
    dir.Write("poll.cfg", PollConfig());
    dir.Write("DOOR.SYS", DoorSys(kCallerName));
    dir.Write("poll.ans", screen);
    if (voters > 0) WriteVoterFile(dir.PathOf(kVoterFile), voters);
    ballot = BallotBytes(dir);
  }
  ScratchDir dir;
  std::string ballot;
};

const std::string& Screen60k() {
  static const std::string screen = ArtWriter(60).Exactly(60000);
  return screen;
}

void RunBallot(benchmark::State& state, BallotPoll& poll) {
  if (poll.ballot.empty())
    return state.SkipWithError(("the door did not draw the ballot: " + poll.dir.Read("stderr.txt")).c_str());
  for ([[maybe_unused]] auto _ : state) {
    const std::optional<double> seconds = TimeToBallot(poll.dir, poll.ballot);
    if (!seconds) return state.SkipWithError("the caller received other bytes than the first run");
    state.SetIterationTime(*seconds);
  }
  state.counters["caller_bytes"] = static_cast<double>(poll.ballot.size());
}

void Screen60k_Door(benchmark::State& state) {
  static BallotPoll poll(Screen60k(), 0);
  RunBallot(state, poll);
}
BENCHMARK(Screen60k_Door)->Iterations(1)->Repetitions(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

void Screen60k_Cat(benchmark::State& state) {
  static ScratchDir dir;
  static const bool written = (dir.Write("poll.ans", Screen60k()), true);
  benchmark::DoNotOptimize(written);
  for ([[maybe_unused]] auto _ : state) {
    CallerPty pty;
    const auto start = SteadyClock::now();
    const pid_t pid = Spawn(dir, {"/bin/cat", "poll.ans"}, "", pty.SlavePath());
    const bool arrived = pty.TakeUntil(Screen60k().size());
    const auto done = SteadyClock::now();
    Reap(pid);
    if (!arrived || pty.Received() != Screen60k()) return state.SkipWithError("cat's bytes did not all arrive");
    state.SetIterationTime(Seconds(done - start));
  }
}
BENCHMARK(Screen60k_Cat)->Iterations(1)->Repetitions(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

BallotPoll& VoterPoll(int voters) {
  static std::map<int, std::unique_ptr<BallotPoll>> polls;
  auto& poll = polls[voters];
  if (!poll) poll = std::make_unique<BallotPoll>(Screen60k(), voters);
  return *poll;
}

void StartVoters_Door(benchmark::State& state) { RunBallot(state, VoterPoll(static_cast<int>(state.range(0)))); }
BENCHMARK(StartVoters_Door)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Seconds to read the whole file once, as a program that only needs to look
// at every byte would.
double ReadOnce(const std::string& path) {
  const auto start = SteadyClock::now();
  const int fd = open(path.c_str(), O_RDONLY);
  static char buffer[65536];
  std::size_t total = 0;
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) total += static_cast<std::size_t>(n);
  close(fd);
  benchmark::DoNotOptimize(total);
  return Seconds(SteadyClock::now() - start);
}

void StartVoters_NonePlusRead(benchmark::State& state) {
  BallotPoll& none = VoterPoll(0);
  const std::string full_file = VoterPoll(static_cast<int>(state.range(0))).dir.PathOf(kVoterFile);
  if (none.ballot.empty()) return state.SkipWithError("the door did not draw the ballot");
  for ([[maybe_unused]] auto _ : state) {
    const std::optional<double> seconds = TimeToBallot(none.dir, none.ballot);
    if (!seconds) return state.SkipWithError("the caller received other bytes than the first run");
    state.SetIterationTime(*seconds + ReadOnce(full_file));
  }
}
BENCHMARK(StartVoters_NonePlusRead)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pollwick::bench
