// A node that hangs while it holds the poll's lock (stopped with SIGSTOP half
// way through recording a vote) must not hold another node's caller past the
// time the BBS granted: the caller is told why nothing happens and is put out
// at the time limit with nothing stored; the stalled node, once it goes on,
// records its own vote. The waiting caller's door runs on the fast clock, so
// its minute passes in seconds; the time limit's case on the machine's clock
// is SlowTimeLimit.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>

#include "tests/door_process.h"

#ifndef POLLWICK_CRASH_BINARY
#error "POLLWICK_CRASH_BINARY must name the door built with the test hooks"
#endif

namespace pollwick::process_testing {
namespace {

using Clock = std::chrono::steady_clock;

// The process state letter from /proc: 'T' once it is stopped.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

TEST(StalledNode, CallerOnAnotherNodeIsToldAndPutOutAtTheTimeLimit) {
  ScratchDir dir;
  PollSetup poll;
  poll.choices = {"Yes", "No"};
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  // DOOR.SYS grants 1 minute: the caller keeps the line for 59 seconds.
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Remote Caller", "Springfield", false, 1));

  DoorProcess stalled(dir, {.args = {"poll.cfg", "/L"},
                            .program = POLLWICK_CRASH_BINARY,
                            .environment = {"POLLWICK_STOP_BEFORE_JOURNAL=1"}});
  ASSERT_TRUE(stalled.WaitForSysop(" No "));
  stalled.sysop().Send("\r");
  const auto stop_deadline = Clock::now() + kWaitLimit;
  while (ProcessState(stalled.pid()) != 'T' && Clock::now() < stop_deadline) PumpFor(Milliseconds(20));
  ASSERT_EQ(ProcessState(stalled.pid()), 'T') << "the first node did not stop holding the lock";

  const auto started = Clock::now();
  DoorProcess door(dir, {.args = {"poll.cfg"},
                         .program = kTestDoorBinary,
                         .caller = CallerLine::kPty,
                         .environment = {kFastClockVariable}});
  ASSERT_TRUE(door.WaitForCaller("Another node is recording a vote; please wait.\r\n"));
  EXPECT_GE(Clock::now() - started, Milliseconds(2000 / kFastClock));
  door.caller().Send("1\r");  // typed while waiting: goes nowhere
  EXPECT_EQ(door.WaitExit(Milliseconds(59000 / kFastClock) + kWaitLimit), 1);
  // 59 s on the door's clock; the door looks at it between waits of a
  // quarter of a second on the machine's.
  const auto waited = Clock::now() - started;
  EXPECT_GE(waited, Milliseconds(55000 / kFastClock));
  EXPECT_LE(waited, Milliseconds(59000 / kFastClock + 3000));
  EXPECT_TRUE(door.caller().Received().ends_with("You're outta time for today!"))
      << Printable(door.caller().Received());
  EXPECT_EQ(door.caller().Received().find("Select a Number"), std::string::npos) << "the ballot came before the lock";
  const std::optional<std::string> error_log = dir.Read("error.log");
  ASSERT_TRUE(error_log);
  EXPECT_NE(error_log->find("Error: time expired\r\n"), std::string::npos);
  EXPECT_FALSE(dir.Exists(poll.TallyFile()));

  // The stalled node goes on and records its own vote.
  stalled.Signal(SIGCONT);
  EXPECT_EQ(stalled.WaitExit(), 0);
  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({1, 0}));
  EXPECT_EQ(dir.Read(poll.VoterFile()), VoterFileBytes({{"Sysop", TodayDate(), 1}}));
}

}  // namespace
}  // namespace pollwick::process_testing
