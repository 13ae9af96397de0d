#include "door/session/output.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pollwick
