// A drop file is the BBS's, but what it says about the caller came from the
// caller: a name holding escape sequences, NUL or backspace must reach no file
// the door writes, and a fatal line quoting drop-file text must not drive the
// sysop's terminal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

// A window title, a clear screen, a colour, NUL and backspace.
const std::string kHostileName("EVIL\x1b]2;pwned\x07\x1b[2J\x1b[31m\0\bNAME", 29);
const std::string kHostilePlace("Over\x1b[Hthere\x7f");
// As the door keeps it: each control byte a "?", then recased.
const std::string kCleanName = "Evil?]2;pwned??[2j?[31m??name";

// The first control byte in bytes that is not part of a CR LF (and, where
// allowed, not an ESC), as "\xNN at offset n"; "" when there is none.
std::string StrayControlByte(std::string_view bytes, bool escape_allowed) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte >= 32 && byte != 127) continue;
    if (bytes.substr(at, 2) == "\r\n") {
      ++at;
      continue;
    }
    if (byte == 27 && escape_allowed) continue;
    return Printable(bytes.substr(at, 1)) + " at offset " + std::to_string(at);
  }
  return "";
}

PollSetup TwoChoicePoll() {
  PollSetup poll;
  poll.choices = {"Yes", "No"};
  return poll;
}

void VoteForOne(DoorProcess& door) {
  ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
  PumpFor(kPromptSettle);
  door.caller().Send("1");
  ASSERT_TRUE(door.WaitForCaller("1"));
  door.caller().Send("\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
}

TEST(CallerText, ControlBytesInTheNameReachNoFileAndTheCleanNameIsTheVoter) {
  ScratchDir dir;
  const PollSetup poll = TwoChoicePoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", kHostileName, kHostilePlace, false));

  {  // Hanging up at the ballot leaves an error.log entry with the name.
    DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
    ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
    door.caller().HangUp();
    EXPECT_EQ(door.WaitExit(), 3);
  }
  {
    DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
    ASSERT_NO_FATAL_FAILURE(VoteForOne(door));
    EXPECT_EQ(door.WaitExit(), 0);
  }
  const std::optional<std::string> log = dir.Read("error.log");
  ASSERT_TRUE(log);
  EXPECT_EQ(StrayControlByte(*log, false), "") << Printable(*log);
  EXPECT_NE(log->find("User : " + kCleanName + "\r\n"), std::string::npos) << Printable(*log);

  const std::optional<std::string> voters = dir.Read(poll.VoterFile());
  ASSERT_TRUE(voters);
  const std::vector<Vote> votes = ParseVoterFile(*voters);
  ASSERT_EQ(votes.size(), 1u);
  EXPECT_EQ(votes[0].name, kCleanName);
  EXPECT_EQ(StrayControlByte(std::string_view(*voters).substr(0, 40), false), "");

  for (const std::string& report : {poll.tabulation_plain, poll.log_plain, poll.tabulation_ansi, poll.log_ansi}) {
    const std::optional<std::string> bytes = dir.Read(report);
    ASSERT_TRUE(bytes) << report;
    // The ANSI copies hold the door's own colour sequences, nothing else.
    const bool ansi_copy = report == poll.tabulation_ansi || report == poll.log_ansi;
    EXPECT_EQ(StrayControlByte(*bytes, ansi_copy), "") << report;
    EXPECT_EQ(bytes->find("\x1b]"), std::string::npos) << report;
    EXPECT_EQ(bytes->find("\x1b[2J"), std::string::npos) << report;
  }
  EXPECT_NE(dir.Read(poll.log_plain)->find(kCleanName), std::string::npos);

  {  // The voter check compares the clean name: the caller is turned away.
    DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
    ASSERT_TRUE(door.WaitForSysop("has already voted..."));
    EXPECT_EQ(door.WaitExit(), 0);
  }
  EXPECT_EQ(dir.Read(poll.VoterFile()), voters);
}

TEST(CallerText, AFatalLineSpellsOutTheControlBytesItQuotes) {
  for (const bool stderr_on_caller : {false, true}) {
    SCOPED_TRACE(stderr_on_caller ? "standard error is the caller's line: pollwick.log" : "standard error");
    ScratchDir dir;
    const PollSetup poll = TwoChoicePoll();
    dir.WriteLines("poll.cfg", poll.ConfigLines());
    // A port line with a window title and a clear screen after the colon.
    dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:\x1b]2;x\x07\x1b[2J", "Jane Doe", "Here", false));

    DoorProcess door(dir, {.args = {"poll.cfg"},
                           .caller = stderr_on_caller ? CallerLine::kStdio : CallerLine::kNone,
                           .stderr_on_caller = stderr_on_caller});
    EXPECT_EQ(door.WaitExit(), 10);
    const std::string line = stderr_on_caller ? dir.Read("pollwick.log").value_or("") : door.Stderr();
    EXPECT_NE(line.find("COM1:\\x1B]2;x\\x07\\x1B[2J"), std::string::npos) << Printable(line);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(StrayControlByte(std::string_view(line).substr(0, line.size() - 1), false), "") << Printable(line);
    if (stderr_on_caller) {
      EXPECT_EQ(door.caller().Received().find("\x1b]"), std::string::npos);
    }
    ExpectNothingVoted(dir, poll);
  }
}

}  // namespace
}  // namespace pollwick::process_testing
