/*
 * Runs ShowTextFile on small files written by each test and compares what the simulated caller
 * receives. Where a listing pauses, the platform's on_wait hook plays the caller: it sends the
 * next key when the door waits for input, so a test needs no second thread. The first flag asks
 * for a clear screen and the second for pauses. The cases cover paging, the stop key, colour after
 * a pause, the size limit, unusable files and the end mark.
 */
#include "door/terminal/text_display.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::SimDoorTest;
using test_support::WriteFile;

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

class TextDisplayTest : public SimDoorTest {
 protected:
  TextDisplayTest() {
    GrantMinutes(60);
    door.settings.MorePrompt = "\x1b[0m[\x1b[1;37;40mS\x1b[0m]\x1b[1;37;40mtop, \x1b[0m[\x1b[1;37;40mENTER\x1b[0m]"
                               "\x1b[1;37;40m for More";
  }
  // Counts prompts by their last words, which follow the final colour code and so stay in one
  // piece with or without colour.
  int Pauses(const std::string& received) const {
    int count = 0;
    for (std::size_t at = received.find("for More"); at != std::string::npos;
         at = received.find("for More", at + 1)) {
      ++count;
    }
    return count;
  }
};

TEST_F(TextDisplayTest, PausesAfterEveryTwentySecondLine) {
  struct Case {
    int lines;
    int pauses;
  };
  for (const Case c : {Case{21, 0}, Case{22, 1}, Case{45, 2}}) {
    SimCommChannel& caller = MakeRemote();
    // Enter as a terminal set to send CR LF gives it continues the listing too.
    platform.on_wait = [&] { caller.Send(c.pauses == 2 ? "\r\n" : "\r"); };
    WriteFile("screen.asc", NumberedLines(c.lines));
    ShowTextFile(door, false, true, "screen.asc");
    EXPECT_EQ(Pauses(caller.Received()), c.pauses) << c.lines;
    EXPECT_NE(caller.Received().find("line " + std::to_string(c.lines) + "\r\n"), std::string::npos);
  }
}

TEST_F(TextDisplayTest, StopKeyEndsTheListingAndOtherKeysDoNothing) {
  for (const char* stop : {"s", "S"}) {
    SimCommChannel& caller = MakeRemote();
    // Keys are taken one at a time: the stop key behind another in one read counts.
    std::vector<std::string> answers{"x", "\x1b[A", std::string("x") + stop + "x"};
    // Each wait uses up one answer, and a fourth wait would find the list empty. The listing
    // therefore has to stop within the third answer, at the stop key between the two x's.
    platform.on_wait = [&] {
      caller.Send(answers.front());
      answers.erase(answers.begin());
    };
    WriteFile("screen.asc", NumberedLines(30));
    ShowTextFile(door, false, true, "screen.asc");
    EXPECT_NE(caller.Received().find("line 22\r\n"), std::string::npos);
    EXPECT_EQ(caller.Received().find("line 23"), std::string::npos);
    EXPECT_TRUE(answers.empty());
  }
}

TEST_F(TextDisplayTest, PlainCallerGetsThePromptWithoutColourAndTheLineIsErased) {
  SimCommChannel& caller = MakeRemote();
  platform.on_wait = [&] { caller.Send("\r"); };
  WriteFile("screen.asc", NumberedLines(22));
  ShowTextFile(door, false, true, "screen.asc");
  // The prompt is wiped by a carriage return, 79 blanks and another return. Stopping at 79 keeps
  // the cursor off the last column, where a terminal could wrap to the next line.
  EXPECT_EQ(caller.Received(), NumberedLines(22) + "[S]top, [ENTER] for More\r" + std::string(79, ' ') + "\r");
  EXPECT_EQ(door.console().CursorColumn(), 1);
}

TEST_F(TextDisplayTest, AnsiCallerGetsTheColourBackAfterThePause) {
  SimCommChannel& caller = MakeRemote();
  door.caller.AnsiEnabled = true;
  platform.on_wait = [&] { caller.Send("\r"); };
  door.console().SetColors(14, 1, true);
  WriteFile("screen.asc", NumberedLines(22));
  ShowTextFile(door, false, true, "screen.asc");
  const std::string& received = caller.Received();
  // The last 14 bytes are the restored colour: ten for bright yellow on blue, four for blink,
  // matching colours 14 and 1 set above.
  EXPECT_EQ(received.substr(received.size() - 14), "\x1b[1;33;44m\x1b[5m");
  EXPECT_EQ(door.console().Attribute(), 0x9E);
}

TEST_F(TextDisplayTest, SizeLimitIsSixtyThousandBytes) {
  for (const auto& [size, shown] : {std::pair{60000, true}, std::pair{60001, false}}) {
    SimCommChannel& caller = MakeRemote();
    std::string text = "first\r\n";
    // The filler makes up the exact size, counting the 7 bytes of the first line, so the two
    // rounds differ by one byte.
    text += std::string(static_cast<std::size_t>(size) - text.size(), 'x');
    WriteFile("big.asc", text);
    ShowTextFile(door, true, false, "big.asc");
    EXPECT_EQ(caller.Received().find("first") != std::string::npos, shown) << size;
    EXPECT_EQ(caller.Received().substr(0, 1), "\x0c") << "cleared either way";
  }
}

TEST_F(TextDisplayTest, MissingOrEmptyFileShowsNothingAndDoesNotClear) {
  SimCommChannel& caller = MakeRemote();
  WriteFile("empty.asc", "");
  // Clearing is asked for in both calls, yet no form feed may reach the caller when there is
  // nothing to show. The empty file is also expected to be gone afterwards.
  ShowTextFile(door, true, false, "empty.asc");
  ShowTextFile(door, true, false, "missing.asc");
  EXPECT_EQ(caller.Received(), "");
  EXPECT_FALSE(std::filesystem::exists("empty.asc"));
}

TEST_F(TextDisplayTest, CtrlZEndsTheScreenFile) {
  SimCommChannel& caller = MakeRemote();
  // Byte 0x1A ends the text: neither it nor the trailer behind it may be sent, while the line end
  // just before it still is.
  WriteFile("art.ans", "\x1b[1;31mRED\r\n\x1aSAUCE00 trailer");
  ShowTextFile(door, false, false, "art.ans");
  EXPECT_EQ(caller.Received(), "\x1b[1;31mRED\r\n");
}

}  // namespace
}  // namespace pollwick
