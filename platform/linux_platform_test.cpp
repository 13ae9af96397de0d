// The Linux machine's wait and clock. Each case runs in a forked child: with
// its own pty pair, since a hang-up needs every copy of the master closed, and
// free to change process-wide state (signal handlers, the time zone).
#include "platform/linux_platform.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "gtest/gtest.h"
#include "platform/line/serial_device.h"
#include "platform/os/signals.h"
#include "tests/support/pty.h"

namespace pollwick {
namespace {

using test_support::InChild;
using test_support::MsSince;
using test_support::PtyCaller;
using test_support::SleepMs;
using test_support::WaitForBytes;
using SteadyClock = std::chrono::steady_clock;

TEST(LinuxPlatformWait, WaitingWithNothingArrivingUsesUnderOnePercentOfACore) {
  const std::string report = InChild([] {
    PtyCaller caller;
    LinuxPlatform platform;
    SerialDevice line(caller.slave_path(), 38400);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = SteadyClock::now();
    int waits = 0;
    while (MsSince(start) < 3000) {
      platform.WaitForInput(&line);
      ++waits;
    }
    const double wall_ms = MsSince(start);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    auto ms = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    const double cpu_ms = ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime);
    std::string problems;
    if (cpu_ms >= wall_ms / 100)
      problems += "cpu " + std::to_string(cpu_ms) + " ms in " + std::to_string(wall_ms) + " ms; ";
    // Each wait lasts its quarter second: no wait returns early on an idle line.
    if (waits < 10 || waits > 13) problems += std::to_string(waits) + " waits in 3 s; ";
    return problems;
  });
  EXPECT_EQ(report, "");
}

TEST(LinuxPlatformWait, AByteFromTheCallerWakesTheWaitAtOnce) {
  const std::string report = InChild([] {
    PtyCaller caller;
    LinuxPlatform platform;
    SerialDevice line(caller.slave_path(), 38400);
    std::string problems;
    for (int trial = 0; trial < 5; ++trial) {
      std::atomic<SteadyClock::rep> sent_at{0};
      std::thread typist([&] {
        SleepMs(40 + 10 * trial);
        sent_at = SteadyClock::now().time_since_epoch().count();
        caller.Send("k");
      });
      const auto start = SteadyClock::now();
      platform.WaitForInput(&line);
      const auto woke = SteadyClock::now();
      typist.join();
      const double latency_ms =
          std::chrono::duration<double, std::milli>(woke.time_since_epoch() - SteadyClock::duration(sent_at.load()))
              .count();
      if (latency_ms >= 50 || MsSince(start) >= 200) {
        problems += "woke " + std::to_string(latency_ms) + " ms after the byte; ";
      }
      if (WaitForBytes(line, 1) != 1 || line.Read(1) != "k") problems += "byte lost; ";
    }
    // A byte already moved into the receive buffer is input too, though the
    // kernel no longer shows it to poll().
    caller.Send("z");
    WaitForBytes(line, 1);
    const auto start = SteadyClock::now();
    platform.WaitForInput(&line);
    if (MsSince(start) >= 20) problems += "a buffered byte did not end the wait; ";
    return problems;
  });
  EXPECT_EQ(report, "");
}

TEST(LinuxPlatformWait, CallerHangingUpEndsTheWaitAndTheCarrier) {
  const std::string report = InChild([] {
    PtyCaller caller;
    LinuxPlatform platform;
    SerialDevice line(caller.slave_path(), 38400);
    std::thread hang_up([&] {
      SleepMs(50);
      caller.HangUp();
    });
    const auto start = SteadyClock::now();
    platform.WaitForInput(&line);
    const double waited = MsSince(start);
    hang_up.join();
    std::string problems;
    if (waited >= 120) problems += "hang-up noticed after " + std::to_string(waited) + " ms; ";
    if (line.CarrierPresent()) problems += "carrier still present; ";
    return problems;
  });
  EXPECT_EQ(report, "");
}

TEST(LinuxPlatformWait, AnEndingSignalWakesTheWaitAndKeepsItShort) {
  const std::string report = InChild([] {
    PtyCaller caller;
    InstallSignalHandlers();
    LinuxPlatform platform;
    SerialDevice line(caller.slave_path(), 38400);
    // Handled on the sender's own thread, so only the wake-up pipe can end the
    // main thread's poll early.
    std::thread sender([] {
      SleepMs(50);
      raise(SIGTERM);
    });
    const auto start = SteadyClock::now();
    platform.WaitForInput(&line);
    const double waited = MsSince(start);
    sender.join();
    std::string problems;
    if (waited >= 100) problems += "signal noticed after " + std::to_string(waited) + " ms; ";
    if (platform.PendingSignal() != SIGTERM) problems += "signal not pending; ";
    const auto again = SteadyClock::now();
    platform.WaitForInput(&line);
    if (MsSince(again) >= 20) problems += "a wait with a signal pending blocked; ";
    return problems;
  });
  EXPECT_EQ(report, "");
}

// The date and time of day a clock should show at a given instant, in UTC.
struct ClockText {
  std::string date;
  std::string time;
};

ClockText ClockTextAt(std::chrono::system_clock::time_point instant) {
  using namespace std::chrono;
  const year_month_day day{floor<days>(instant)};
  const hh_mm_ss<seconds> of_day{floor<seconds>(instant - floor<days>(instant))};
  char date[16];
  char time[16];
  std::snprintf(date, sizeof date, "%02u-%02u-%04d", static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()), static_cast<int>(day.year()));
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", static_cast<int>(of_day.hours().count()),
                static_cast<int>(of_day.minutes().count()), static_cast<int>(of_day.seconds().count()));
  return {date, time};
}

TEST(LinuxClock, ReadsLocalTimeAsHhMmSsAndMmDdYyyy) {
  const std::string report = InChild([] {
    setenv("TZ", "UTC", 1);
    tzset();
    LinuxClock clock;
    for (int attempt = 0; attempt < 3; ++attempt) {
      using namespace std::chrono;
      const auto now = system_clock::now();
      const std::string date = clock.Date();
      const std::string time = clock.TimeOfDay();
      if (floor<seconds>(system_clock::now()) != floor<seconds>(now)) continue;  // a second ticked over
      // time() reads the kernel's coarse clock, which may lag a few ms behind
      // and so still show the second before this one.
      const ClockText current = ClockTextAt(now);
      const ClockText before = ClockTextAt(now - seconds{1});
      const bool date_fits = date == current.date || date == before.date;
      const bool time_fits = time == current.time || time == before.time;
      if (!date_fits || !time_fits) {
        return "read " + date + " " + time + ", expected " + current.date + " " + current.time + " or " + before.date +
               " " + before.time;
      }
      return std::string();
    }
    return std::string("the clock never held still");
  });
  EXPECT_EQ(report, "");
}

TEST(LinuxClock, TimestampCarriesTheLocalOffsetWithAColon) {
  // A zone without summer time: the offset is the same all year.
  const std::string report = InChild([] {
    const std::pair<const char*, const char*> zones[] = {
        {"UTC0", "+00:00"}, {"IST-5:30", "+05:30"}, {"EST5", "-05:00"}};
    std::string problems;
    for (const auto& [zone, offset] : zones) {
      setenv("TZ", zone, 1);
      tzset();
      LinuxClock clock;
      const std::string stamp = clock.Timestamp();
      // YYYY-MM-DDTHH:MM:SS+HH:MM
      const bool shaped = stamp.size() == 25 && stamp[4] == '-' && stamp[7] == '-' && stamp[10] == 'T' &&
                          stamp[13] == ':' && stamp[16] == ':';
      if (!shaped || stamp.substr(19) != offset) problems += std::string(zone) + " gave " + stamp + "; ";
    }
    return problems;
  });
  EXPECT_EQ(report, "");
}

TEST(LinuxClock, PauseLastsItsSecondsUnlessAnEndingSignalArrives) {
  const std::string report = InChild([] {
    InstallSignalHandlers();
    struct sigaction other {};
    other.sa_handler = [](int) {};
    sigemptyset(&other.sa_mask);
    sigaction(SIGUSR1, &other, nullptr);
    LinuxClock clock;
    std::string problems;

    const pthread_t pausing = pthread_self();
    std::thread nudge([pausing] {
      SleepMs(100);
      pthread_kill(pausing, SIGUSR1);  // interrupts the sleep, but is no ending signal
    });
    auto start = SteadyClock::now();
    clock.PauseSeconds(1);
    nudge.join();
    if (const double ms = MsSince(start); ms < 995 || ms > 1300)
      problems += "pause of 1 s took " + std::to_string(ms) + " ms; ";

    std::thread terminate([pausing] {
      SleepMs(100);
      // Caught by the door's handler: it ends the pause, not the thread.
      pthread_kill(pausing, SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
    });
    start = SteadyClock::now();
    clock.PauseSeconds(5);
    terminate.join();
    if (const double ms = MsSince(start); ms > 500)
      problems += "SIGTERM ended the pause after " + std::to_string(ms) + " ms; ";
    return problems;
  });
  EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace pollwick
