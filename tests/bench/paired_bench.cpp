// The door beside the least a program must do for the same result, measured
// in the same run, the two runs taking turns (door first in odd rounds, the
// baseline first in even ones). Each benchmark's time is the door's; its
// counter base_ms is the baseline's, so the medians compare directly.
//
// - StartReplay: start to drawn ballot with a 60000-byte ANSI screen, beside
//   replay_caller sending the caller the same bytes in the door's own write
//   sizes (read off one strace of the door; without strace, one write).
// - BoothStart/20: a booth of 20 polls from start to drawn menu, beside one
//   of its polls alone from start to drawn ballot.
// - Syscalls/1, Syscalls/20: the door's system calls from exec to its first
//   look at the caller's line once the ballot (or the booth's menu) is drawn.
// - VoteFloor/k: from Enter to the door's exit less its 2-second pause,
//   beside least_update from the same Enter: base_ms the journalled store and
//   the four reports, store_ms the store alone.
// - ChangeFloor/k: the same with /C, the caller changing an earlier vote.
// - WebBoothVote/20: a vote in a booth of 20 with POLLWICK_WEB, from Enter to
//   the thanks, beside least_update writing the store, the four reports, the
//   poll's page and JSON and the booth's index.
// - RebuildFloor/k: /R from start to exit, beside least_update writing the
//   four reports only, from its Enter (its inputs already read).
#include <benchmark/benchmark.h>

#include <memory>

#include "tests/bench/baselines.h"

namespace pollwick::bench {
namespace {

constexpr double kVotePauseSeconds = 2.0;
constexpr int kStartRuns = 15;
constexpr int kVoteRuns = 5;

// Runs `door` and `base` in turn, the order swapped every round.
template <typename Door, typename Base>
void Paired(benchmark::State& state, Door door, Base base) {
  bool door_first = (state.iterations() % 2) == 0;
  for ([[maybe_unused]] auto _ : state) {
    std::optional<double> door_seconds;
    std::optional<double> base_seconds;
    if (door_first) door_seconds = door();
    base_seconds = base();
    if (!door_first) door_seconds = door();
    door_first = !door_first;
    if (!door_seconds) return state.SkipWithError("the door's run did not end as it should");
    if (!base_seconds) return state.SkipWithError("the baseline's run did not end as it should");
    state.SetIterationTime(*door_seconds);
    state.counters["base_ms"] = *base_seconds * 1e3;
  }
}

// A poll's configuration with base name `base` and reports named after it.
std::string NamedPollConfig(const std::string& base) {
  return PollConfigOf(base, {base + "r.ans", base + "r.txt", base + "v.ans", base + "v.txt"},
                      "Question number " + base + ": what makes a BBS worth calling?");
}

// ---- Start-up ----------------------------------------------------------------

struct ReplayPoll {
  ReplayPoll() {
    dir.Write("poll.cfg", PollConfig());
    dir.Write("DOOR.SYS", DoorSys(kCallerName));
    dir.Write("poll.ans", ArtWriter(60).Exactly(60000));
    ballot = BallotBytes(dir);
    std::vector<std::size_t> sizes{ballot.size()};
    if (!ballot.empty() && HaveStrace()) {
      if (const std::optional<SyscallCount> trace = TraceToScreen(dir, {DoorBinary(), "poll.cfg"}, ballot)) {
        std::size_t sum = 0;
        for (std::size_t size : trace->line_writes) sum += size;
        if (sum == ballot.size()) sizes = trace->line_writes;
      }
    }
    dir.Write("ballot.bytes", ballot);
    dir.Write("ballot.sizes", Joined(sizes));
    writes = sizes.size();
  }
  ScratchDir dir;
  std::string ballot;
  std::size_t writes = 0;
};

void StartReplay(benchmark::State& state) {
  static ReplayPoll poll;
  if (poll.ballot.empty()) return state.SkipWithError("the door did not draw the ballot");
  Paired(
      state,
      [&] {
        CallerPty pty;
        return TimeToBytes(poll.dir, pty, {DoorBinary(), "poll.cfg"}, poll.ballot);
      },
      [&] {
        CallerPty pty;
        return TimeToBytes(poll.dir, pty,
                           {BaselineProgram("replay_caller"), pty.SlavePath(), poll.dir.PathOf("ballot.bytes"),
                            poll.dir.PathOf("ballot.sizes")},
                           poll.ballot);
      });
  state.counters["door_writes"] = static_cast<double>(poll.writes);
}
BENCHMARK(StartReplay)->Iterations(1)->Repetitions(kStartRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

// Twenty polls in one directory, each with a small screen of its own.
struct Booth {
  explicit Booth(int polls) {
    dir.Write("DOOR.SYS", DoorSys(kCallerName));
    booth_argv.push_back(DoorBinary());
    for (int i = 1; i <= polls; ++i) {
      char base[16];
      std::snprintf(base, sizeof base, "poll%02d", i);
      dir.Write(std::string(base) + ".cfg", NamedPollConfig(base));
      dir.Write(std::string(base) + ".ans", ArtWriter(static_cast<std::uint32_t>(i)).AtLeast(2000));
      booth_argv.push_back(std::string(base) + ".cfg");
    }
    single_argv = {DoorBinary(), "poll01.cfg"};
    last_title = "Question number poll" + std::string(polls < 10 ? "0" : "") + std::to_string(polls);
  }
  std::vector<std::string> Argv(const std::string& extra = "") const {
    std::vector<std::string> argv = booth_argv;
    if (!extra.empty()) argv.push_back(extra);
    return argv;
  }
  ScratchDir dir;
  std::vector<std::string> booth_argv;
  std::vector<std::string> single_argv;
  std::string last_title;
};

struct BoothScreens {
  explicit BoothScreens(int polls) : booth(polls) {
    menu = QuietBytes(booth.dir, booth.Argv(), booth.last_title);
    ballot = QuietBytes(booth.dir, booth.single_argv, kChoices[std::size(kChoices) - 1]);
  }
  Booth booth;
  std::string menu;
  std::string ballot;
};

BoothScreens& ScreensOf(int polls) {
  static std::map<int, std::unique_ptr<BoothScreens>> all;
  auto& screens = all[polls];
  if (!screens) screens = std::make_unique<BoothScreens>(polls);
  return *screens;
}

void BoothStart(benchmark::State& state) {
  BoothScreens& screens = ScreensOf(static_cast<int>(state.range(0)));
  if (screens.menu.empty() || screens.ballot.empty())
    return state.SkipWithError(("the booth did not draw: " + screens.booth.dir.Read("stderr.txt")).c_str());
  Paired(
      state,
      [&] {
        CallerPty pty;
        return TimeToBytes(screens.booth.dir, pty, screens.booth.Argv(), screens.menu);
      },
      [&] {
        CallerPty pty;
        return TimeToBytes(screens.booth.dir, pty, screens.booth.single_argv, screens.ballot);
      });
}
BENCHMARK(BoothStart)->Arg(20)->Iterations(1)->Repetitions(kStartRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

void Syscalls(benchmark::State& state) {
  if (!HaveStrace()) return state.SkipWithError("strace is missing (Debian package strace)");
  const int polls = static_cast<int>(state.range(0));
  BoothScreens& screens = ScreensOf(polls);
  static ReplayPoll single;
  const ScratchDir& dir = polls == 1 ? single.dir : screens.booth.dir;
  const std::vector<std::string> argv =
      polls == 1 ? std::vector<std::string>{DoorBinary(), "poll.cfg"} : screens.booth.Argv();
  const std::string& expected = polls == 1 ? single.ballot : screens.menu;
  for ([[maybe_unused]] auto _ : state) {
    const std::optional<SyscallCount> count = TraceToScreen(dir, argv, expected);
    if (!count) return state.SkipWithError("the traced door did not draw its screen");
    state.SetIterationTime(0.001);
    state.counters["calls"] = count->total;
    for (const char* name : {"newfstatat", "openat", "close", "fcntl", "poll", "write", "read"}) {
      const auto found = count->by_name.find(name);
      state.counters[name] = found == count->by_name.end() ? 0 : found->second;
    }
    const std::string title = polls == 1 ? "single" : "booth" + std::to_string(polls);
    SaveSyscalls(title, *count);
    SaveTrace(title, dir.PathOf("trace.txt"));
  }
}
BENCHMARK(Syscalls)->Arg(1)->Arg(20)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Votes -----------------------------------------------------------------------

// A poll "poll" (the files of door_run.h) with k earlier voters, and beside
// it, in a directory of its own, the baseline's copy of the same files.
class FloorPoll {
 public:
  FloorPoll(int voters, bool caller_voted) : voters_(voters), caller_voted_(caller_voted) {
    dir_.Write("poll.cfg", PollConfig());
    dir_.Write("DOOR.SYS", DoorSys(kCallerName));
    dir_.Write("poll.ans", ArtWriter(7).AtLeast(1000));
    counts_ = WriteVoterFile(dir_.PathOf("template.log"), voters);
    if (caller_voted) {
      std::ofstream(dir_.PathOf("template.log"), std::ios::binary | std::ios::app)
          << VoterRecord("Bench Caller", "01-02-2003", 2);  // as the door stores the name
      ++counts_[1];
    }
    // The tally's counts are 16-bit: a count past the top stays there.
    for (int& count : counts_) count = std::min(count, 32767);
    template_size_ = std::filesystem::file_size(dir_.PathOf("template.log"));
    Reset();
    // One vote so the reports exist and the baseline knows their bytes.
    ready_ = Vote().has_value();
    if (!ready_) return;
    floor_.Write("poll.tab.bytes", dir_.Read(kTallyFile));
    floor_.Write("record.bytes", VoterRecord(kCallerName, "01-02-2003", 1));
    for (const char* report : kReports) floor_.Write(std::string(report) + ".bytes", dir_.Read(report));
    std::filesystem::copy_file(dir_.PathOf("template.log"), floor_.PathOf(kVoterFile));
    floor_.Write(kTallyFile, TallyBytes(counts_));
  }

  bool Ready() const { return ready_; }
  std::string Error() const { return dir_.Read("stderr.txt"); }

  // The door: Enter at the drawn ballot (after "Y" to the change question
  // when the caller had voted), to its exit less the pause.
  std::optional<double> Vote() {
    Reset();
    CallerPty pty;
    std::vector<std::string> argv{DoorBinary(), "poll.cfg"};
    if (caller_voted_) argv.emplace_back("/C");
    const pid_t pid = Spawn(dir_, argv, pty.SlavePath());
    if (caller_voted_) {
      if (!TakeUntilHolding(pty, "(Y/N)")) return Kill(pid);
      pty.Send("Y");
    }
    if (!TakeUntilHolding(pty, kChoices[std::size(kChoices) - 1])) return Kill(pid);
    pty.TakeUntilQuiet(100);
    const auto enter = SteadyClock::now();
    pty.Send("\r");
    const Ended ended = Reap(pid);
    const double seconds = Seconds(SteadyClock::now() - enter) - kVotePauseSeconds;
    if (!WIFEXITED(ended.status) || WEXITSTATUS(ended.status) != 0) return std::nullopt;
    const auto expected = template_size_ + (caller_voted_ ? 0u : 52u);
    if (std::filesystem::file_size(dir_.PathOf(kVoterFile)) != expected) return std::nullopt;
    return seconds;
  }

  // The baseline from its Enter to its exit; `reports` adds the four reports.
  std::optional<double> Floor(bool reports) {
    if (truncate(floor_.PathOf(kVoterFile).c_str(), static_cast<off_t>(template_size_)) != 0) return std::nullopt;
    ::sync();
    std::vector<std::string> argv{BaselineProgram("least_update"), floor_.path(), "poll.tab.bytes", "record.bytes"};
    if (reports) argv.insert(argv.end(), std::begin(kReports), std::end(kReports));
    return RunFloor(floor_, argv);
  }

  // /R from start to exit.
  std::optional<double> Rebuild() {
    const auto start = SteadyClock::now();
    const Ended ended = Reap(Spawn(dir_, {DoorBinary(), "poll.cfg", "/R"}));
    if (!WIFEXITED(ended.status) || WEXITSTATUS(ended.status) != 0) return std::nullopt;
    return Seconds(SteadyClock::now() - start);
  }
  // The four reports written durably, from its Enter to its exit.
  std::optional<double> RebuildFloor() {
    std::vector<std::string> argv{BaselineProgram("least_update"), floor_.path(), "-", "-"};
    argv.insert(argv.end(), std::begin(kReports), std::end(kReports));
    return RunFloor(floor_, argv);
  }

 private:
  static std::optional<double> Kill(pid_t pid) {
    KillAndReap(pid);
    return std::nullopt;
  }
  static bool TakeUntilHolding(CallerPty& pty, const std::string& text) {
    while (pty.Received().find(text) == std::string::npos) {
      if (!pty.Take(5000)) return false;
    }
    return true;
  }
  void Reset() {
    std::filesystem::copy_file(dir_.PathOf("template.log"), dir_.PathOf(kVoterFile),
                               std::filesystem::copy_options::overwrite_existing);
    dir_.Write(kTallyFile, TallyBytes(counts_));
    ::sync();
  }

  int voters_;
  bool caller_voted_;
  ScratchDir dir_;
  ScratchDir floor_;
  std::vector<int> counts_;
  std::uintmax_t template_size_ = 0;
  bool ready_ = false;

 public:
  // least_update from the byte on its standard input to its exit: the
  // byte is sent once it says it has read its inputs.
  static std::optional<double> RunFloor(const ScratchDir& dir, const std::vector<std::string>& argv) {
    int enter[2];
    int ready[2];
    if (pipe2(enter, O_CLOEXEC) != 0) return std::nullopt;
    if (pipe2(ready, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = Spawn(dir, argv, "", "", enter[0], {}, ready[1]);
    close(enter[0]);
    close(ready[1]);
    char said = 0;
    const bool is_ready = read(ready[0], &said, 1) == 1;
    close(ready[0]);
    const auto pressed = SteadyClock::now();
    const bool sent = is_ready && write(enter[1], "\r", 1) == 1;
    const Ended ended = Reap(pid);
    const auto done = SteadyClock::now();
    close(enter[1]);
    if (!sent || !WIFEXITED(ended.status) || WEXITSTATUS(ended.status) != 0) return std::nullopt;
    return Seconds(done - pressed);
  }
};

FloorPoll& FloorPollOf(int voters, bool caller_voted) {
  static std::map<std::pair<int, bool>, std::unique_ptr<FloorPoll>> polls;
  auto& poll = polls[{voters, caller_voted}];
  if (!poll) poll = std::make_unique<FloorPoll>(voters, caller_voted);
  return *poll;
}

void VoteRows(benchmark::State& state, bool change) {
  FloorPoll& poll = FloorPollOf(static_cast<int>(state.range(0)), change);
  if (!poll.Ready()) return state.SkipWithError(("the vote did not go through: " + poll.Error()).c_str());
  std::optional<double> store;
  Paired(
      state, [&] { return poll.Vote(); },
      [&] {
        store = poll.Floor(false);
        std::optional<double> with_reports = poll.Floor(true);
        if (store && with_reports) state.counters["store_ms"] = *store * 1e3;
        return store ? with_reports : std::nullopt;
      });
}

void VoteFloor(benchmark::State& state) { VoteRows(state, false); }
BENCHMARK(VoteFloor)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Repetitions(kVoteRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void ChangeFloor(benchmark::State& state) { VoteRows(state, true); }
BENCHMARK(ChangeFloor)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(kVoteRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void RebuildFloor(benchmark::State& state) {
  FloorPoll& poll = FloorPollOf(static_cast<int>(state.range(0)), false);
  if (!poll.Ready()) return state.SkipWithError(("the vote did not go through: " + poll.Error()).c_str());
  Paired(
      state, [&] { return poll.Rebuild(); }, [&] { return poll.RebuildFloor(); });
}
BENCHMARK(RebuildFloor)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Repetitions(kVoteRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A vote in the first poll of a booth of 20 publishing to a web directory.
class WebBooth {
 public:
  explicit WebBooth(int polls) : booth_(polls) {
    std::filesystem::create_directory(booth_.dir.PathOf("web"));
    env_ = {"POLLWICK_WEB=" + booth_.dir.PathOf("web")};
    ready_ = Vote().has_value() && Vote().has_value();
    if (!ready_) return;
    floor_.Write("poll.tab.bytes", booth_.dir.Read("poll01.tab"));
    floor_.Write("record.bytes", VoterRecord(kCallerName, "01-02-2003", 1));
    std::filesystem::create_directory(floor_.PathOf("web"));
    for (const std::string& name : FloorFiles()) floor_.Write(name + ".bytes", booth_.dir.Read(name));
    floor_.Write(kTallyFile, TallyBytes({0, 0, 0, 0}));
    floor_.Write(kVoterFile, "");
  }
  bool Ready() const { return ready_; }
  std::string Error() const { return booth_.dir.Read("stderr.txt"); }

  // From Enter at the first poll's ballot to the thanks.
  std::optional<double> Vote() {
    booth_.dir.Remove("poll01.log");
    booth_.dir.Remove("poll01.tab");
    ::sync();
    CallerPty pty;
    const pid_t pid = Spawn(booth_.dir, booth_.Argv(), pty.SlavePath(), "", -1, env_);
    std::optional<double> seconds;
    if (Holding(pty, booth_.last_title)) {
      pty.TakeUntilQuiet(100);
      pty.Forget();
      pty.Send("\r");
      if (Holding(pty, kChoices[std::size(kChoices) - 1])) {
        pty.TakeUntilQuiet(100);
        pty.Forget();
        const auto enter = SteadyClock::now();
        pty.Send("\r");
        if (Holding(pty, "Thank you for voting!")) seconds = Seconds(SteadyClock::now() - enter);
      }
    }
    KillAndReap(pid);
    return seconds;
  }
  std::optional<double> Floor() {
    if (truncate(floor_.PathOf(kVoterFile).c_str(), 0) != 0) return std::nullopt;
    ::sync();
    std::vector<std::string> argv{BaselineProgram("least_update"), floor_.path(), "poll.tab.bytes", "record.bytes"};
    for (const std::string& name : FloorFiles()) argv.push_back(name);
    return FloorPoll::RunFloor(floor_, argv);
  }

 private:
  static std::vector<std::string> FloorFiles() {
    return {"poll01r.ans",     "poll01r.txt",     "poll01v.ans",   "poll01v.txt",
            "web/poll01.html", "web/poll01.json", "web/index.html"};
  }
  static bool Holding(CallerPty& pty, const std::string& text) {
    while (pty.Received().find(text) == std::string::npos) {
      if (!pty.Take(5000)) return false;
    }
    return true;
  }
  Booth booth_;
  ScratchDir floor_;
  std::vector<std::string> env_;
  bool ready_ = false;
};

void WebBoothVote(benchmark::State& state) {
  static WebBooth booth(static_cast<int>(state.range(0)));
  if (!booth.Ready()) return state.SkipWithError(("the booth's vote did not go through: " + booth.Error()).c_str());
  Paired(
      state, [&] { return booth.Vote(); }, [&] { return booth.Floor(); });
}
BENCHMARK(WebBoothVote)->Arg(20)->Iterations(1)->Repetitions(kVoteRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pollwick::bench
