// What recording one vote costs against k earlier voters, beside the least a
// durable vote needs, measured in the same run.
//
// - Vote/k: an ANSI caller on a pseudo-terminal takes the first choice with
//   Enter; the time is from Enter leaving the caller's side to the door's exit,
//   less the door's 2-second pause before it records. Counters: maxrss_kB, the
//   door's peak resident memory (wait4), and floor_kB, the door's peak when it
//   only prints its usage text (the memory any run of it needs).
// - DurableWrite/k: the same files the vote leaves, written by the benchmark
//   itself: the voter record appended to a copy of the voter file and flushed,
//   then the tally file and the four reports, each written whole to a
//   temporary, flushed and renamed over its target, then one flush of the
//   directory.
//
// Each repetition is one run; the medians are the figures to compare.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "tests/bench/door_run.h"

namespace pollwick::bench {
namespace {

constexpr double kVotePauseSeconds = 2.0;
constexpr int kVoteRuns = 5;
constexpr int kWriteRuns = 9;

class VotePoll {
 public:
  explicit VotePoll(int voters) : voters_(voters) {
    dir_.Write("poll.cfg", PollConfig());
    dir_.Write("DOOR.SYS", DoorSys(kCallerName));
    dir_.Write("poll.ans", ArtWriter(7).AtLeast(1000));
    counts_ = WriteVoterFile(dir_.PathOf("template.log"), voters);
    Reset();
    ballot_ = BallotBytes(dir_);
    floor_kb_ = DoorFloorKb(dir_);
    // The first vote writes the reports; later ones replace them, as on a
    // poll that has been running for a while.
    if (!ballot_.empty()) warmed_ = Vote().has_value();
  }

  struct Outcome {
    double seconds = 0;
    long maxrss_kb = 0;
  };

  // One caller votes; nothing when the vote did not end as it should.
  std::optional<Outcome> Vote() {
    Reset();
    Outcome outcome;
    int status = -1;
    const std::optional<double> drawn = TimeToBallot(dir_, ballot_, [&](pid_t pid, CallerPty& pty) {
      const auto enter = SteadyClock::now();
      pty.Send("\r");
      const Ended ended = Reap(pid);
      outcome.seconds = Seconds(SteadyClock::now() - enter) - kVotePauseSeconds;
      outcome.maxrss_kb = ended.usage.ru_maxrss;
      status = ended.status;
    });
    if (!drawn || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    if (std::filesystem::file_size(dir_.PathOf(kVoterFile)) != 52u * static_cast<unsigned>(voters_ + 1)) {
      return std::nullopt;
    }
    return outcome;
  }

  bool Ready() const { return warmed_; }
  const ScratchDir& dir() const { return dir_; }
  int voters() const { return voters_; }
  long FloorKb() const { return floor_kb_; }

 private:
  void Reset() {
    std::filesystem::copy_file(dir_.PathOf("template.log"), dir_.PathOf(kVoterFile),
                               std::filesystem::copy_options::overwrite_existing);
    dir_.Write(kTallyFile, TallyBytes(counts_));
    // The set-up's own writes reach the disk before the timed vote; otherwise
    // the door's first flush would pay for the 5 MB copy, which the baseline's
    // rounds never do.
    ::sync();
  }

  int voters_;
  ScratchDir dir_;
  std::vector<int> counts_;
  std::string ballot_;
  long floor_kb_ = 0;
  bool warmed_ = false;
};

VotePoll& PollWith(int voters) {
  static std::map<int, std::unique_ptr<VotePoll>> polls;
  auto& poll = polls[voters];
  if (!poll) poll = std::make_unique<VotePoll>(voters);
  return *poll;
}

void Vote(benchmark::State& state) {
  VotePoll& poll = PollWith(static_cast<int>(state.range(0)));
  if (!poll.Ready())
    return state.SkipWithError(("the vote did not go through: " + poll.dir().Read("stderr.txt")).c_str());
  long maxrss_kb = 0;
  for ([[maybe_unused]] auto _ : state) {
    const std::optional<VotePoll::Outcome> outcome = poll.Vote();
    if (!outcome) return state.SkipWithError(("the vote did not go through: " + poll.dir().Read("stderr.txt")).c_str());
    state.SetIterationTime(outcome->seconds);
    maxrss_kb = std::max(maxrss_kb, outcome->maxrss_kb);
  }
  state.counters["maxrss_kB"] = static_cast<double>(maxrss_kb);
  state.counters["floor_kB"] = static_cast<double>(poll.FloorKb());
}
BENCHMARK(Vote)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Repetitions(kVoteRuns)->UseManualTime()->Unit(
    benchmark::kMillisecond);

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

void WriteDurably(int directory, const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(fd >= 0, "open " + temporary);
  Check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write " + temporary);
  Check(fsync(fd) == 0, "fsync " + temporary);
  close(fd);
  Check(rename(temporary.c_str(), path.c_str()) == 0, "rename " + temporary);
  benchmark::DoNotOptimize(directory);
}

void DurableWrite(benchmark::State& state) {
  VotePoll& poll = PollWith(static_cast<int>(state.range(0)));
  if (!poll.Ready()) return state.SkipWithError("the vote did not go through");
  const ScratchDir& dir = poll.dir();
  // The bytes the door wrote; held only while this benchmark runs.
  std::vector<std::pair<std::string, std::string>> files;
  files.emplace_back(dir.PathOf("copy-poll.tab"), dir.Read(kTallyFile));
  for (const char* report : kReports) files.emplace_back(dir.PathOf(std::string("copy-") + report), dir.Read(report));
  const std::string record = VoterRecord(kCallerName, "01-02-2003", 1);
  const std::string voter_copy = dir.PathOf("copy-poll.log");
  std::filesystem::copy_file(dir.PathOf("template.log"), voter_copy, std::filesystem::copy_options::overwrite_existing);
  const off_t voter_length = static_cast<off_t>(std::filesystem::file_size(voter_copy));
  const int directory = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  double bytes = static_cast<double>(record.size());
  for (const auto& file : files) bytes += static_cast<double>(file.second.size());

  for ([[maybe_unused]] auto _ : state) {
    Check(truncate(voter_copy.c_str(), voter_length) == 0, "truncate " + voter_copy);
    const auto start = SteadyClock::now();
    const int voter_fd = open(voter_copy.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    Check(write(voter_fd, record.data(), record.size()) == static_cast<ssize_t>(record.size()), "append");
    Check(fsync(voter_fd) == 0, "fsync " + voter_copy);
    close(voter_fd);
    for (const auto& [path, contents] : files) WriteDurably(directory, path, contents);
    Check(fsync(directory) == 0, "fsync the directory");
    state.SetIterationTime(Seconds(SteadyClock::now() - start));
  }
  close(directory);
  state.counters["bytes_written"] = bytes;
}
BENCHMARK(DurableWrite)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(kWriteRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pollwick::bench
