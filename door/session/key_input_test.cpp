/*
 * Drives PollKeys, WaitForKeys, FlushInput and WaitAnyKey against a simulated platform, caller
 * line and clock. Input is queued on the keyboard or the line, the clock is moved by hand, and the
 * results are read from the returned keys, LastActivity, the exit code, error.log or the bytes the
 * caller received. Where a test needs input to arrive during a wait, the on_wait hook supplies it,
 * so nothing sleeps.
 */
#include "door/session/key_input.h"

#include <gtest/gtest.h>

#include "door/session/key_splitter.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using namespace std::string_literals;
using test_support::ReadFile;
using test_support::SimDoorTest;

class KeyInputTest : public SimDoorTest {
 protected:
  KeyInputTest() { GrantMinutes(60); }
};

TEST_F(KeyInputTest, LocalKeysComeBeforeTheCallersBytes) {
  SimCommChannel& caller = MakeRemote();
  caller.Send("\x1b[A");
  platform.keyboard().Type("ab");
  // Scan code 72 is 0x48, so this key arrives as the two bytes NUL and 0x48 and counts as one key.
  platform.keyboard().PressExtended(72);
  // One key per poll; what is left waits in order for the next.
  for (const std::string& key : {"a"s, "b"s, "\0\x48"s, "\x1b[A"s, ""s}) EXPECT_EQ(PollKeys(door), key);
}

// The second poll puts "x" behind the queued "2". The line is read only into an empty queue, so
// "3" stays in it until the fourth poll.
TEST_F(KeyInputTest, KeysLeftInTheQueueComeBeforeKeysReadLater) {
  SimCommChannel& caller = MakeRemote();
  caller.Send("12");
  EXPECT_EQ(PollKeys(door), "1");
  platform.keyboard().Type("x");
  caller.Send("3");
  for (const std::string& key : {"2"s, "x"s, "3"s, ""s}) EXPECT_EQ(PollKeys(door), key);
}

TEST_F(KeyInputTest, AQueuedKeyCountsAsActivityWhenItWasRead) {
  SimCommChannel& caller = MakeRemote();
  platform.clock().Advance(10);
  caller.Send("ab");
  EXPECT_EQ(PollKeys(door), "a");
  const std::int32_t read_at = door.caller.LastActivity;
  EXPECT_EQ(read_at, door.caller.EntryTime + 10);
  platform.clock().Advance(100);
  // "b" was read along with "a", so this poll reads nothing new and the stamp stays at entry + 10
  // although the clock stands at entry + 110.
  EXPECT_EQ(PollKeys(door), "b");
  EXPECT_EQ(door.caller.LastActivity, read_at);
}

TEST_F(KeyInputTest, F5BehindQueuedKeysStillKicksAtOnce) {
  SimCommChannel& caller = MakeRemote();
  caller.Send("123");
  EXPECT_EQ(PollKeys(door), "1");
  // 63 is 0x3f, the scan code in kLocalF5Key. Local keys are read before any key is taken, so the
  // queued "2" and "3" do not delay the exit.
  platform.keyboard().PressExtended(63);
  EXPECT_EQ(ExitCodeOf([&] { PollKeys(door); }), 4);
}

TEST_F(KeyInputTest, ACutSequenceIsWaitedForThenDroppedWithItsRest) {
  SimCommChannel& caller = MakeRemote();
  caller.Send("\x1b[");
  platform.on_wait = [&] { caller.Send("B"); };
  EXPECT_EQ(WaitForKeys(door), "\x1b[B");
  // The wait for the rest is no longer than the sequence may take.
  EXPECT_EQ(platform.LastWaitLimitMs(), KeySplitter::kSequenceWaitMs);

  // Past the hold the start is dropped, and its rest when it comes late.
  caller.Send("\x1b[");
  int waits = 0;
  platform.on_wait = [&] {
    platform.clock().AdvanceMs(KeySplitter::kSequenceWaitMs);
    // The first wait uses up the 400 ms hold, and the next poll drops ESC [. "B5" comes 400 ms
    // after that, inside the 1000 ms tail, so B is swallowed as the final byte and 5 is a key.
    if (++waits == 2) caller.Send("B5");
  };
  EXPECT_EQ(WaitForKeys(door), "5");
}

TEST_F(KeyInputTest, ActivityIsStampedOnlyWhenSomethingWaits) {
  SimCommChannel& caller = MakeRemote();
  const std::int32_t entry = door.caller.LastActivity;
  platform.clock().Advance(100);
  EXPECT_EQ(PollKeys(door), "");
  EXPECT_EQ(door.caller.LastActivity, entry);
  caller.Send("x");
  PollKeys(door);
  EXPECT_EQ(door.caller.LastActivity, entry + 100);
}

TEST_F(KeyInputTest, BytesThatCompleteNoKeyYetStillCountAsActivity) {
  SimCommChannel& caller = MakeRemote();
  platform.clock().Advance(100);
  caller.Send("\x1b[");
  EXPECT_EQ(PollKeys(door), "");
  EXPECT_EQ(door.caller.LastActivity, door.caller.EntryTime + 100);
  // The held bytes dropped later were already counted when they came.
  platform.clock().Advance(100);
  EXPECT_EQ(PollKeys(door), "");
  EXPECT_EQ(door.caller.LastActivity, door.caller.EntryTime + 100);
}

TEST_F(KeyInputTest, F5AmongOtherLocalKeysKicksTheCallerWithoutALogEntry) {
  MakeRemote();
  platform.keyboard().Type("x");
  platform.keyboard().PressExtended(63);
  platform.keyboard().Type("y");
  EXPECT_EQ(ExitCodeOf([&] { PollKeys(door); }), 4);
  EXPECT_EQ(ReadFile("error.log"), "");
  EXPECT_TRUE(platform.caller()->Closed());
}

TEST_F(KeyInputTest, TheCallersZeroSixtyThreeDoesNotKick) {
  SimCommChannel& caller = MakeRemote();
  caller.Send("\0\x3f"s);
  // The s suffix keeps this a one-byte string; a plain "\0" would compare as empty, which is
  // PollKeys' answer for no key.
  EXPECT_EQ(PollKeys(door), "\0"s);
  EXPECT_EQ(PollKeys(door), "\x3f");
}

TEST_F(KeyInputTest, LostCarrierEndsTheCallWithOneLogEntry) {
  SimCommChannel& caller = MakeRemote();
  platform.clock().SetDate("12-21-1998");
  // The carrier is tested before the session time, so this clock jump cannot end the run on a
  // limit first.
  platform.clock().Set(14, 3, 27);
  door.caller.UserName = "John Smith";
  caller.HangUp();
  EXPECT_EQ(ExitCodeOf([&] { PollKeys(door); }), 3);
  EXPECT_EQ(ReadFile("error.log"),
            "12-21-1998, 14:03:27 ******************************\r\n"
            "User : John Smith\r\n"
            "Error: no carrier\r\n");
  EXPECT_EQ(caller.Received(), "");
}

TEST_F(KeyInputTest, LocalRunNeverTestsTheCarrier) {
  platform.keyboard().Type("z");
  EXPECT_EQ(PollKeys(door), "z");
}

TEST_F(KeyInputTest, FlushedKeysNeitherReachThePromptNorCountAsActivity) {
  SimCommChannel& caller = MakeRemote();
  caller.Send("typed ahead");
  platform.keyboard().Type("q");
  platform.clock().Advance(30);
  FlushInput(door);
  EXPECT_EQ(caller.BytesWaiting(), 0);
  EXPECT_FALSE(platform.keyboard().KeyWaiting());
  EXPECT_EQ(door.caller.LastActivity, door.caller.EntryTime);
}

TEST_F(KeyInputTest, FlushEmptiesTheQueueAndAHeldSequence) {
  SimCommChannel& caller = MakeRemote();
  caller.Send("12\x1b[");
  EXPECT_EQ(PollKeys(door), "1");
  // At this point "2" is queued and ESC [ is held, so the flush has two places to empty.
  FlushInput(door);
  // The rest of the flushed sequence goes with it.
  caller.Send("A5");
  EXPECT_EQ(PollKeys(door), "5");
  EXPECT_EQ(PollKeys(door), "");
}

TEST_F(KeyInputTest, WaitAnyKeyErasesThePromptAndRestoresTheColour) {
  SimCommChannel& caller = MakeRemote();
  door.caller.AnsiEnabled = true;
  // The key is sent during the wait because, unless KeepTypeAhead is set, WaitAnyKey flushes
  // whatever came before it.
  platform.on_wait = [&] { caller.Send("k"); };
  const std::string prompt = "\x1b[0;37;40m[\x1b[1;37;40mPress a key\x1b[0;37;40m]";
  WaitAnyKey(door, prompt);
  EXPECT_EQ(caller.Received(),
            prompt + std::string(13, '\b') + std::string(13, ' ') + std::string(13, '\b') + "\x1b[0;37;40m");
  EXPECT_EQ(door.console().CursorColumn(), 1);
}

TEST_F(KeyInputTest, WaitAnyKeyErasesOnlyWhatIsLeftOfTheCursor) {
  SimCommChannel& caller = MakeRemote();
  platform.on_wait = [&] { caller.Send("k"); };
  door.console().Locate(1, 76);
  // Five of the 13 characters fill columns 76 to 80 and eight wrap. Backspaces are limited to the
  // 8 columns left of the cursor, so the first five characters stay on screen.
  WaitAnyKey(door, "[Press a key]");  // wraps to column 9 of the next row
  EXPECT_EQ(caller.Received(), "[Press a key]" + std::string(8, '\b') + std::string(8, ' ') + std::string(8, '\b'));
}

TEST_F(KeyInputTest, WaitAnyKeyWithAnEmptyPromptErasesNothing) {
  SimCommChannel& caller = MakeRemote();
  caller.Send("k");
  // Without this the flush would discard the "k" already sent, and no on_wait hook is set to send
  // another.
  door.settings.KeepTypeAhead = true;
  WaitAnyKey(door, "");
  EXPECT_EQ(caller.Received(), "");
}

TEST_F(KeyInputTest, WaitingBlocksBetweenEmptyPolls) {
  SimCommChannel& caller = MakeRemote();
  int waits = 0;
  platform.on_wait = [&] {
    if (++waits == 3) caller.Send("x");
  };
  EXPECT_EQ(WaitForKeys(door), "x");
  // Three empty polls each lead to one wait; the fourth poll finds "x" and returns without
  // waiting.
  EXPECT_EQ(platform.Waits(), 3);
}

}  // namespace
}  // namespace pollwick
