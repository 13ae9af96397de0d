// What the door's wait costs: processor time while a caller sits at a prompt,
// how soon a key from the caller ends the wait, and one poll round when bytes
// are already there. The caller is the master of a pseudo-terminal pair.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/line/serial_device.h"
#include "platform/linux_platform.h"

namespace pollwick {
namespace {

using SteadyClock = std::chrono::steady_clock;

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// A platform that leaves the benchmark's own terminal alone: the host screen
// and keyboard look at standard input and output once, when they are made, so
// they are made while those point at /dev/null.
std::unique_ptr<LinuxPlatform> HeadlessPlatform() {
  const int saved_in = dup(STDIN_FILENO);
  const int saved_out = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  dup2(null, STDOUT_FILENO);
  auto platform = std::make_unique<LinuxPlatform>();
  dup2(saved_in, STDIN_FILENO);
  dup2(saved_out, STDOUT_FILENO);
  for (int fd : {saved_in, saved_out, null}) close(fd);
  return platform;
}

struct PtyLine {
  PtyLine() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    char name[128];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
      return;
    }
    line = std::make_unique<SerialDevice>(name, 115200);
  }
  ~PtyLine() {
    line.reset();
    if (master >= 0) close(master);
  }
  void Type(char key) const { [[maybe_unused]] const ssize_t put = write(master, &key, 1); }
  // The byte reaches the line asynchronously; take it once it is there.
  void TakeOne() const {
    for (int tries = 0; tries < 1000 && line->BytesWaiting() == 0; ++tries) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    benchmark::DoNotOptimize(line->Read(1));
  }
  int master = -1;
  std::unique_ptr<SerialDevice> line;
};

// A caller at a prompt who types nothing: each wait lasts its quarter second.
// cpu_percent is the processor time over the wall time (the door's budget: < 1).
void BM_IdleWait(benchmark::State& state) {
  auto platform = HeadlessPlatform();
  PtyLine pty;
  if (!pty.line) return state.SkipWithError("no pseudo-terminal");
  const double cpu_start = CpuMs();
  const auto wall_start = SteadyClock::now();
  for ([[maybe_unused]] auto _ : state) platform->WaitForInput(pty.line.get());
  const double wall_ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - wall_start).count();
  state.counters["cpu_percent"] = (CpuMs() - cpu_start) / wall_ms * 100.0;
}
BENCHMARK(BM_IdleWait)->Iterations(12)->Unit(benchmark::kMillisecond)->UseRealTime();

// Time from the caller's byte leaving the master to the wait returning.
void BM_WakeLatency(benchmark::State& state) {
  auto platform = HeadlessPlatform();
  PtyLine pty;
  if (!pty.line) return state.SkipWithError("no pseudo-terminal");
  for ([[maybe_unused]] auto _ : state) {
    SteadyClock::time_point sent;
    std::thread typist([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      sent = SteadyClock::now();
      pty.Type('k');
    });
    platform->WaitForInput(pty.line.get());
    const auto woke = SteadyClock::now();
    typist.join();
    state.SetIterationTime(std::chrono::duration<double>(woke - sent).count());
    pty.TakeOne();
  }
}
BENCHMARK(BM_WakeLatency)->Iterations(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One round of the door's poll when a byte is already waiting: wait, carrier
// test, count, read.
void BM_PollRound(benchmark::State& state) {
  auto platform = HeadlessPlatform();
  PtyLine pty;
  if (!pty.line) return state.SkipWithError("no pseudo-terminal");
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    pty.Type('k');
    pollfd arrived{pty.line->WaitDescriptor(), POLLIN, 0};
    poll(&arrived, 1, 1000);
    state.ResumeTiming();
    platform->WaitForInput(pty.line.get());
    benchmark::DoNotOptimize(pty.line->CarrierPresent());
    benchmark::DoNotOptimize(pty.line->Read(pty.line->BytesWaiting()));
  }
}
BENCHMARK(BM_PollRound)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pollwick
