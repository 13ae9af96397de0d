// The ending signals: each is noted, wakes the wait's pipe and leaves the door
// running. Handlers are process-wide, so every case runs in a forked child.
#include "platform/os/signals.h"

#include <poll.h>

#include <csignal>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/pty.h"

namespace pollwick {
namespace {

using test_support::Child;

class SignalTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalTest, IsNotedWakesThePipeAndDoesNotKill) {
  const int number = GetParam();
  Child child([number] {
    std::string problems;
    if (SignalWakeDescriptor() != -1) problems += "wake-up pipe before installing; ";
    InstallSignalHandlers();
    InstallSignalHandlers();  // a second call changes nothing
    const int wake = SignalWakeDescriptor();
    pollfd ready{wake, POLLIN, 0};
    if (wake < 0 || poll(&ready, 1, 0) != 0) problems += "wake-up pipe missing or full; ";
    if (PendingSignal() != 0) problems += "a signal pending at the start; ";
    raise(number);
    if (PendingSignal() != number) problems += "signal not noted; ";
    if (poll(&ready, 1, 0) != 1) problems += "wake-up pipe not written; ";
    // The first ending signal decides: a hang-up followed by SIGTERM stays a hang-up.
    raise(number == SIGTERM ? SIGINT : SIGTERM);
    if (PendingSignal() != number) problems += "first signal overwritten; ";
    return problems;
  });
  EXPECT_EQ(child.Finish(), "");
}

std::string SignalName(const ::testing::TestParamInfo<int>& row) {
  switch (row.param) {
    case SIGHUP:
      return "SIGHUP";
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    default:
      return "Signal" + std::to_string(row.param);
  }
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, SignalTest, ::testing::Values(SIGHUP, SIGTERM, SIGINT), SignalName);

TEST(ResizeSignal, WakesThePipeAndEndsNothing) {
  Child child([] {
    std::string problems;
    InstallSignalHandlers();
    const int wake = SignalWakeDescriptor();
    pollfd ready{wake, POLLIN, 0};
    if (TakeResizeNotice()) problems += "a resize noted at the start; ";
    raise(SIGWINCH);
    raise(SIGWINCH);
    if (PendingSignal() != 0) problems += "a size change taken for an ending signal; ";
    if (poll(&ready, 1, 0) != 1) problems += "wake-up pipe not written; ";
    if (!TakeResizeNotice()) problems += "resize not noted; ";
    if (TakeResizeNotice()) problems += "two size changes in a row noted twice; ";
    raise(SIGTERM);
    if (PendingSignal() != SIGTERM) problems += "an ending signal after a resize not noted; ";
    return problems;
  });
  EXPECT_EQ(child.Finish(), "");
}

}  // namespace
}  // namespace pollwick
