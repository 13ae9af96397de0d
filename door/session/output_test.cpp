/*
 * Drives PrintText and PollKeys over a simulated remote call and compares three results: the bytes
 * the caller received, the local console's state, and the exit code. ExitCodeOf runs a lambda that
 * may end the run and gives -1 when it did not. The blocked-line fixture moves the simulated clock
 * from inside the wait, so limits are reached without real delay.
 */
#include "door/session/output.h"

#include <gtest/gtest.h>

#include <fstream>

#include "door/session/key_input.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::ReadFile;
using test_support::SimDoorTest;

class OutputTest : public SimDoorTest {};

TEST_F(OutputTest, ConsoleSeesEveryByteBeforeTheCaller) {
  SimCommChannel& caller = MakeRemote();
  std::string seen_when_sent;
  // SendText writes the local copy before the line, so row 1 already holds the word when this hook
  // runs. With the order reversed, the row would lack it.
  caller.on_write = [&](char) { seen_when_sent = Row(1).substr(0, 5); };
  PrintText(door, LineEnd::kCrLf, "Hello");
  EXPECT_EQ(caller.Received(), "Hello\r\n");
  EXPECT_EQ(seen_when_sent, "Hello");
  EXPECT_EQ(door.console().CursorRow(), 2);
}

TEST_F(OutputTest, EmptyTextStillTestsTheCarrierOfARemoteCall) {
  SimCommChannel& caller = MakeRemote();
  PrintText(door, LineEnd::kNone, "");
  EXPECT_EQ(caller.Received(), "");
  caller.HangUp();
  EXPECT_EQ(ExitCodeOf([&] { PrintText(door, LineEnd::kNone, ""); }), 3);
}

TEST_F(OutputTest, AnsiReachesTheCallerUnchangedAndIsInterpretedLocally) {
  SimCommChannel& caller = MakeRemote();
  PrintText(door, LineEnd::kNone, "\x1b[1;33;44mHi");
  EXPECT_EQ(caller.Received(), "\x1b[1;33;44mHi");
  EXPECT_EQ(Row(1).substr(0, 3), "Hi ");
  // Bold yellow is 14 and blue is 1: 1 * 16 + 14 = 0x1E.
  EXPECT_EQ(door.console().At(1, 1).attribute, 0x1E);
}

TEST_F(OutputTest, SignalEndsTheCallInOrder) {
  MakeRemote();
  platform.RaiseSignal(1);  // SIGHUP: the caller's line hung up
  EXPECT_EQ(ExitCodeOf([&] { PrintText(door, LineEnd::kNone, "x"); }), 3);
  EXPECT_NE(ReadFile("error.log").find("no carrier"), std::string::npos);
  platform.RaiseSignal(15);
  EXPECT_EQ(ExitCodeOf([&] { PollKeys(door); }), 128 + 15);
}

// A line that takes nothing: every wait for room lasts a second of the
// simulated clock, and the time limit is asked between the waits.
class FullLineTest : public OutputTest {
 protected:
  SimCommChannel& FullLine() {
    SimCommChannel& caller = MakeRemote();
    caller.Block();
    caller.while_blocked = [this] {
      platform.clock().Advance(1);
      ++waited_;
    };
    return caller;
  }
  int waited_ = 0;
};

TEST_F(FullLineTest, TheTimeLimitEndsAWriteThatWaitsForRoom) {
  GrantMinutes(1);  // 60 s
  SimCommChannel& caller = FullLine();
  EXPECT_EQ(ExitCodeOf([&] { PrintText(door, LineEnd::kCrLf, "The ballot"); }), 1);
  // Each wait adds 1 s, so the 60th reaches the limit. The ending message is sent with
  // kWhatFitsNow; the blocked line gives kPart, which skips the two-second pause.
  EXPECT_EQ(waited_, 60);
  EXPECT_EQ(caller.Received(), "") << "the out-of-time message is dropped, not waited for";
  EXPECT_NE(ReadFile("error.log").find("Error: time expired\r\n"), std::string::npos);
  EXPECT_EQ(platform.clock().PausedSeconds(), 0);
  EXPECT_TRUE(caller.Closed());
}

TEST_F(FullLineTest, TheIdleLimitDoesNotRunWhileTheDoorWaitsToSend) {
  GrantMinutes(60);
  SimCommChannel& caller = FullLine();
  // Replaces FullLine's hook. 400 s exceed the idle limit but not the 3600 s granted, so only an
  // idle check could end this write.
  caller.while_blocked = [&] {
    platform.clock().Advance(1);
    if (++waited_ == 400) caller.Unblock();  // well past the 300 s idle limit
  };
  EXPECT_EQ(ExitCodeOf([&] { PrintText(door, LineEnd::kNone, "The ballot"); }), -1);
  EXPECT_EQ(caller.Received(), "The ballot");
  EXPECT_FALSE(std::ifstream("error.log").good());
}

}  // namespace
}  // namespace pollwick
