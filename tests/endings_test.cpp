// Every way a call ends short of a vote: the caller who has voted before, the
// poll's set-up faults, a hang-up, the sysop's F5, an ending signal, and the
// fatal errors found before the door has sent anything.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/door_process.h"
#include "tests/support/digit_pattern.h"
#include "tests/support/sysop_lines.h"

namespace pollwick::process_testing {
namespace {

using test_support::NewPollLine;
using test_support::NoScreenLine;

// The two-choice poll the short calls run into.
PollSetup ShortPoll() {
  PollSetup poll;
  // Two choices are the fewest the door accepts; the OneChoice row below shows one being refused.
  // The other fields keep their defaults, so the voter file is poll.log and the tally poll.tab.
  poll.choices = {"Yes", "No"};
  return poll;
}

// Takes the whole text of error.log against a single entry, so it is meant for a scratch directory
// where one call has run. An ASSERT that fails here returns from this helper only; the test that
// called it goes on to its next check.
void ExpectOneCarrierEntry(const ScratchDir& dir, const std::string& user) {
  const std::optional<std::string> log = dir.Read("error.log");
  ASSERT_TRUE(log.has_value()) << "no error.log";
  // The # places stand for the digits of the date and time, which differ from run to run; the rule
  // of 30 asterisks, the user and the reason are fixed text.
  const std::string entry =
      "##-##-####, ##:##:## " + std::string(30, '*') + "\r\nUser : " + user + "\r\nError: no carrier\r\n";
  ASSERT_TRUE(test_support::MatchesDigitPattern(*log, entry)) << Printable(*log);
  // The pattern checks only the shape of the date, so its ten characters (MM-DD-YYYY) are compared
  // with today separately.
  EXPECT_EQ(log->substr(0, 10), TodayDate());
}

// One row per kind of caller. The label becomes the last part of the test's name, so it has to be
// unique and made of letters and digits.
struct AlreadyVotedCase {
  const char* label;
  bool ansi;
  const char* caller_receives;  // the start-up's reset (with ANSI) and clear screen, then why
};

// GoogleTest finds this overload through the namespace of the type and prints the label; without
// it a failing row would be shown as raw bytes.
void PrintTo(const AlreadyVotedCase& test_case, std::ostream* out) { *out << test_case.label; }

class AlreadyVoted : public ::testing::TestWithParam<AlreadyVotedCase> {};

// Starts from a poll that already holds this caller's vote, lets the door refuse the call, then
// compares the caller's bytes and the poll's files with what was there before. The two rows differ
// only in whether the drop file grants ANSI.
TEST_P(AlreadyVoted, CallerIsToldWhyAndThePollStaysAsItWas) {
  ScratchDir dir;
  const PollSetup poll = ShortPoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  // The drop file has the name in capitals while the voter record has "Pat Caller": the earlier
  // vote must be found all the same, and the words sent use the mixed-case form.
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "PAT CALLER", "Hometown", GetParam().ansi));
  // Both ballot screens exist, yet neither text is in the expected bytes, so the exact comparison
  // below also shows that the refusal comes before any ballot screen is sent.
  dir.WriteLines("poll.ans", {"ANSI ballot screen"});
  dir.WriteLines("poll.asc", {"plain ballot screen"});
  // The caller's name is the last of the voter file's records.
  const std::string voters = VoterFileBytes({{"Someone Else", "12-01-1998", 1}, {"Pat Caller", "12-02-1998", 2}});
  const std::string tally = TallyBytes({1, 1});
  dir.Write(poll.VoterFile(), voters);
  dir.Write(poll.TallyFile(), tally);
  // Each report gets text the door would not write, with its own name in it, so a rewritten report
  // or one swapped with another shows up in the comparison at the end.
  for (const std::string* report : {&poll.tabulation_ansi, &poll.tabulation_plain, &poll.log_ansi, &poll.log_plain}) {
    dir.Write(*report, "report as it was: " + *report + "\r\n");
  }

  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller("has already voted...\r\n"));
  // The clock starts when the test has seen the words, slightly after the door sent them, so the
  // measured pause can come out a little under 2 seconds. The limit of 1900 ms leaves 100 ms for
  // that.
  const auto told = std::chrono::steady_clock::now();
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - told, Milliseconds{1900}) << "the words stay 2 seconds";

  // Compares the whole stream, which is complete only because WaitExit has collected the last
  // bytes.
  EXPECT_TRUE(SameBytes(door.caller().Received(), GetParam().caller_receives));
  EXPECT_NE(door.sysop().Received().find("Pat Caller has already voted..."), std::string::npos)
      << "the sysop is told on the local screen";
  // Read gives an optional, so a file that has disappeared counts as unequal and fails the check
  // like a changed one.
  EXPECT_EQ(dir.Read(poll.VoterFile()), voters);
  EXPECT_EQ(dir.Read(poll.TallyFile()), tally);
  for (const std::string* report : {&poll.tabulation_ansi, &poll.tabulation_plain, &poll.log_ansi, &poll.log_plain}) {
    EXPECT_EQ(dir.Read(*report), "report as it was: " + *report + "\r\n");
  }
  EXPECT_FALSE(dir.Exists("error.log"));
}

INSTANTIATE_TEST_SUITE_P(Callers, AlreadyVoted,
                         ::testing::Values(AlreadyVotedCase{"Ansi", true,
                                                            "\x1b[0m\x0c\x1b[2J\x1b[H\x1b[0mPat Caller has already "
                                                            "voted...\r\n\x1b[0m"},
                                           AlreadyVotedCase{"Plain", false, "\x0cPat Caller has already voted...\r\n"}),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

constexpr const char* kBaseNameLine = "line 8: the base name of the poll's files is not a usable file name";
constexpr const char* kChoicesLine = "lines 15-24: fewer than two voting choices";

// The key comes last because it has a default: rows that don't care how the prompt is answered
// leave it out and send "y".
struct FaultCase {
  const char* label;
  const char* base_name;
  std::vector<std::string> choices;
  bool ansi;
  const char* message;
  const char* sysop_line;  // on standard error
  const char* key = "y";   // the caller's answer to the prompt
};

void PrintTo(const FaultCase& test_case, std::ostream* out) { *out << test_case.label; }

class ConfigurationFault : public ::testing::TestWithParam<FaultCase> {};

// Runs the door on a faulty configuration, answers its prompt as the caller, then checks four
// things: the caller's exact bytes, the absence of votes, the absence of an error log and the
// sysop's line on standard error.
TEST_P(ConfigurationFault, CallerIsAskedToInformTheSysopAndNothingIsWritten) {
  const FaultCase& fault = GetParam();
  ScratchDir dir;
  PollSetup poll;
  poll.base_name = fault.base_name;
  poll.choices = fault.choices;
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Fay Ault", "Hometown", fault.ansi));

  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller("Press a key"));
  // A key sent before the prompt flushes its input would be lost, and the door would go on waiting
  // until WaitExit had to kill it.
  PumpFor(kPromptSettle);
  door.caller().Send(fault.key);
  // A set-up fault the caller has acknowledged ends with 0, unlike the faults further down that
  // end with 10.
  EXPECT_EQ(door.WaitExit(), 0);

  const std::string message = std::string(fault.message);
  std::string expected;
  // Both branches expect the same words in the same order. The ANSI one adds the opening reset,
  // the longer clear screen, a blinking "ERROR!!" and a colour change around each part of the
  // prompt.
  if (fault.ansi) {
    expected = "\x1b[0m" + std::string(kAnsiClear) + Color(12, 0) + "\x1b[5m" + "ERROR!! " + Color(15, 0) + message +
               "\r\n" + "\r\nPlease inform the sysop!\r\n" + Color(7, 0) + "[" + Color(15, 0) + "Press a key" +
               Color(7, 0) + "]";
  } else {
    // The form feed stands in a literal of its own because a hex escape takes every hex digit that
    // follows: joined to "ERROR", the E would become part of the escape.
    expected =
        "\x0c"
        "ERROR!! " +
        message + "\r\n\r\nPlease inform the sysop!\r\n[Press a key]";
  }
  // The key erases the 13-character prompt and puts back the colour it left.
  expected += std::string(13, '\b') + std::string(13, ' ') + std::string(13, '\b');
  // Only an ANSI caller has a colour to put back; the reset that closes the output follows it.
  if (fault.ansi) expected += Color(7, 0) + "\x1b[0m";
  EXPECT_TRUE(SameBytes(door.caller().Received(), expected));

  ExpectNothingVoted(dir, poll);
  // ExpectNothingVoted tolerates an empty voter file. Rows with a refused base name must not have
  // one at all, while OneChoice keeps the name "poll" and is left to the looser check.
  if (poll.base_name != "poll") {
    EXPECT_FALSE(dir.Exists(poll.VoterFile())) << "the base name is refused before the voter file is opened";
  }
  EXPECT_FALSE(dir.Exists("error.log")) << "set-up faults are not the error log's";
  EXPECT_EQ(door.Stderr(), std::string("pollwick: config file poll.cfg, ") + fault.sysop_line + "\n");
}

// Each row breaks one rule alone: those with a bad base name list two or three choices, and the
// one with a single choice has a usable base name.
INSTANTIATE_TEST_SUITE_P(Faults, ConfigurationFault,
                         ::testing::Values(FaultCase{"BaseNameWithExtension",
                                                     "POLL.DAT",
                                                     {"Yes", "No", "Maybe"},
                                                     false,
                                                     "Invalid filename on line 8 of Pollwick config file!",
                                                     kBaseNameLine},
                                           FaultCase{
                                               "OneChoice",
                                               "poll",
                                               {"Only this"},
                                               false,
                                               "Less than two voting choices are listed in the Pollwick config file!!",
                                               kChoicesLine},
                                           FaultCase{"BaseNameWithExtensionAnsi",
                                                     "POLL.DAT",
                                                     {"Yes", "No"},
                                                     true,
                                                     "Invalid filename on line 8 of Pollwick config file!",
                                                     kBaseNameLine},
                                           // Once its hold has passed, a lone Escape is a key.
                                           FaultCase{"AnsweredByALoneEscape",
                                                     "POLL.DAT",
                                                     {"Yes", "No"},
                                                     true,
                                                     "Invalid filename on line 8 of Pollwick config file!",
                                                     kBaseNameLine,
                                                     "\x1b"}),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

TEST(CallEnding, CallerHangingUpAtTheBallotIsALostCarrier) {
  ScratchDir dir;
  const PollSetup poll = ShortPoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Hank Hangup", "Hometown", true));

  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
  // Waiting for the highlighted entry fixes the moment of the hang-up; without it the line could
  // drop during start-up, which is a different path.
  ASSERT_TRUE(door.WaitForCaller(kBallotReady));
  door.caller().HangUp();
  EXPECT_EQ(door.WaitExit(), 3);

  ExpectOneCarrierEntry(dir, "Hank Hangup");
  ExpectNothingVoted(dir, poll);
  // With no ballot screens written, these two start-up lines are all the sysop reads; the lost
  // carrier goes to error.log and adds nothing here.
  EXPECT_EQ(door.Stderr(), NewPollLine(dir.path()) + NoScreenLine(dir.path(), "poll.asc"));
}

TEST(CallEnding, SysopsF5EndsTheCallWithoutALogEntry) {
  ScratchDir dir;
  const PollSetup poll = ShortPoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Kicked Caller", "Hometown", true));

  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller(kBallotReady));
  // Once the ballot is on the sysop's screen, the local keyboard is being read.
  ASSERT_TRUE(door.WaitForSysop(" No "));
  // The sequence a terminal sends for F5, typed on the sysop's side; the caller's line stays up
  // throughout.
  door.sysop().Send("\x1b[15~");
  // The code tells the endings apart: 4 for the sysop's key, 3 for a lost carrier, 1 for expired
  // time.
  EXPECT_EQ(door.WaitExit(), 4);

  EXPECT_FALSE(dir.Exists("error.log"));
  ExpectNothingVoted(dir, poll);
  EXPECT_EQ(door.Stderr(), NewPollLine(dir.path()) + NoScreenLine(dir.path(), "poll.asc"));
}

// A fault of the poll's files found before the ballot, once the caller's
// line is open: the caller is told on a line of its own, in the normal
// colours, and the words stay in view 2 s before the run ends with the
// failure code; the sysop reads what failed.
TEST(CallEnding, FaultBeforeTheBallotTellsTheCallerAndEndsWithTheFailureCode) {
  for (const bool ansi : {true, false}) {
    SCOPED_TRACE(ansi ? "ANSI" : "plain");
    ScratchDir dir;
    PollSetup poll = ShortPoll();
    // The scratch directory has no such subdirectory, so this report cannot be created although
    // the configuration itself is well formed.
    poll.tabulation_plain = "no/such/directory/results.txt";
    dir.WriteLines("poll.cfg", poll.ConfigLines());
    dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Fay Ault", "Hometown", ansi));

    // Taken before the door starts, so start-up time counts too. The total can only exceed the
    // pause, which is why the full 2000 ms can be demanded without slack.
    const auto start = std::chrono::steady_clock::now();
    DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
    EXPECT_EQ(door.WaitExit(), 10);
    EXPECT_GE(std::chrono::steady_clock::now() - start, Milliseconds(2000)) << "no pause before the end";
    PumpUntilQuiet();
    const std::string reset = ansi ? "\x1b[0m" : "";
    const std::string clear = ansi ? std::string(kAnsiClear) : "\x0c";
    // For a plain caller both resets are empty and the stream is the form feed, a line break and
    // the sentence; an ANSI caller gets a reset before the clear, one after it and one at the end.
    EXPECT_TRUE(
        SameBytes(door.caller().Received(),
                  reset + clear + reset + "\r\nThis poll cannot be used just now. Please tell the sysop.\r\n" + reset));
    EXPECT_NE(door.Stderr().find("no/such/directory"), std::string::npos) << door.Stderr();
    ExpectNothingVoted(dir, poll);
  }
}

// A drop file granting no minutes: the first key poll ends the call with the
// time limit, the message on a line of its own in the normal colours, kept in
// view for 2 s (the line took it at once) before the door ends with 1.
TEST(CallEnding, NoMinutesLeftEndsAtTheFirstPollAfterTheMessagesPause) {
  ScratchDir dir;
  const PollSetup poll = ShortPoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  // The last argument is the minutes granted: 0.
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Tim Out", "Hometown", true, 0));

  const auto start = std::chrono::steady_clock::now();
  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
  EXPECT_EQ(door.WaitExit(), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, Milliseconds(2000)) << "no pause after the message";
  PumpUntilQuiet();
  // Only the end of the stream is compared, since what was drawn before the first key poll is not
  // this test's concern.
  EXPECT_TRUE(door.caller().Received().ends_with("\x1b[0m\r\nYou're outta time for today!\x1b[0m"))
      << Printable(door.caller().Received());
  const std::optional<std::string> log = dir.Read("error.log");
  ASSERT_TRUE(log.has_value());
  EXPECT_NE(log->find("Error: time expired\r\n"), std::string::npos) << *log;
  ExpectNothingVoted(dir, poll);
}

struct StdioHangUpCase {
  const char* label;
  bool controlling_tty;  // the hang-up then also comes as SIGHUP
};

void PrintTo(const StdioHangUpCase& test_case, std::ostream* out) { *out << test_case.label; }

class StdioCallerHangUp : public ::testing::TestWithParam<StdioHangUpCase> {};

// With a controlling terminal the hang-up reaches the door twice, as SIGHUP and on the line
// itself; without one, only on the line. Either way the result must be exit code 3 and a single
// log entry.
TEST_P(StdioCallerHangUp, IsALostCarrier) {
  ScratchDir dir;
  const PollSetup poll = ShortPoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Stella Stdio", "Hometown", true));

  DoorProcess door(dir,
                   {.args = {"poll.cfg"}, .caller = CallerLine::kStdio, .controlling_tty = GetParam().controlling_tty});
  ASSERT_TRUE(door.WaitForCaller(kBallotReady));
  door.caller().HangUp();
  EXPECT_EQ(door.WaitExit(), 3);

  ExpectOneCarrierEntry(dir, "Stella Stdio");
  ExpectNothingVoted(dir, poll);
}

INSTANTIATE_TEST_SUITE_P(Lines, StdioCallerHangUp,
                         ::testing::Values(StdioHangUpCase{"ControllingTerminal", true},
                                           StdioHangUpCase{"PlainTerminal", false}),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

// Compares the four flag words, which hold the raw, echo and line settings; control characters and
// speeds are left out.
bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

struct SignalCase {
  const char* label;
  bool local_mode;  // else the caller is on standard input and output
};

void PrintTo(const SignalCase& test_case, std::ostream* out) { *out << test_case.label; }

class EndingSignal : public ::testing::TestWithParam<SignalCase> {};

// Records the terminal's modes before, during and after the run, on whichever pseudo-terminal is
// the door's standard input: the sysop's in local mode, otherwise the caller's.
TEST_P(EndingSignal, SigtermEndsTheRunWithTheTerminalInOrder) {
  ScratchDir dir;
  const PollSetup poll = ShortPoll();
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Terry Term", "Hometown", true));
  const bool local = GetParam().local_mode;

  DoorSetup setup{.args = {"poll.cfg"}};
  if (local) {
    setup.args.push_back("/L");
  } else {
    setup.caller = CallerLine::kStdio;
  }
  DoorProcess door(dir, setup);
  Pty& terminal = local ? door.sysop() : door.caller();
  termios before{};
  ASSERT_EQ(tcgetattr(terminal.slave(), &before), 0);
  // The ballot must be on screen before the modes are read again, because by then the door has
  // switched its terminal to raw.
  if (local) {
    ASSERT_TRUE(door.WaitForSysop(" No "));
  } else {
    ASSERT_TRUE(door.WaitForCaller(kBallotReady));
  }
  termios during{};
  ASSERT_EQ(tcgetattr(terminal.slave(), &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u) << "the door reads its terminal raw";

  door.Signal(SIGTERM);
  // WaitExit would give -15 had the signal killed the door outright; 143 shows that it caught
  // SIGTERM and ended by its own exit.
  EXPECT_EQ(door.WaitExit(), 128 + SIGTERM);

  termios after{};
  // Still possible after the door has gone because Pty keeps the slave side open.
  ASSERT_EQ(tcgetattr(terminal.slave(), &after), 0);
  EXPECT_TRUE(SameMode(after, before)) << "terminal modes not restored: lflag " << std::hex << after.c_lflag << " was "
                                       << before.c_lflag;
  if (local) {
    // Attributes reset, cursor shown, on the line below the door's last
    // words, the status line erased; nothing drawn after that.
    const std::string& screen = door.sysop().Received();
    const std::string restore_sequence = "\x1b[0m\x1b[?25h";
    // Searches from the end, since the same sequence may occur earlier in the session; only what
    // follows its last occurrence matters.
    const std::size_t restore = screen.rfind(restore_sequence);
    ASSERT_NE(restore, std::string::npos) << "the sysop's terminal was not restored";
    // ESC [ row ;1H ESC [J and nothing more.
    const std::string_view after_restore = std::string_view(screen).substr(restore + restore_sequence.size());
    // The row is not fixed, so its digits are counted and skipped. For ESC [12;1H ESC [J the count
    // is 2 and the comparison starts at offset 4, at ";1H". A count of 0 means the prefix or the
    // number is absent.
    const std::size_t row_digits =
        after_restore.starts_with("\x1b[") ? test_support::LeadingDigits(after_restore.substr(2)) : 0;
    // The count is tested first: with fewer than two characters left, the substr after it would
    // throw.
    EXPECT_TRUE(row_digits > 0 && after_restore.substr(2 + row_digits) == ";1H\x1b[J")
        << "drawn after the restore: " << Printable(screen.substr(restore));
  }
  EXPECT_FALSE(dir.Exists("error.log"));
  ExpectNothingVoted(dir, poll);
}

INSTANTIATE_TEST_SUITE_P(Terminals, EndingSignal,
                         ::testing::Values(SignalCase{"LocalSysopTerminal", true}, SignalCase{"StdioCaller", false}),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

struct FatalCase {
  const char* label;
  std::vector<std::string> config;
  std::vector<std::string> drop_file;
  std::optional<std::string> device;  // the value of POLLWICK_COM1 instead of the caller's pty
  const char* stderr_names;
};

void PrintTo(const FatalCase& test_case, std::ostream* out) { *out << test_case.label; }

// Takes its own copy, so the shared lists below stay whole. The count must not exceed the number
// of lines, or resize would append empty ones.
std::vector<std::string> FirstLines(std::vector<std::string> lines, std::size_t count) {
  lines.resize(count);
  return lines;
}

class FatalStartup : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalStartup, EndsWithOneLineOnStderrBeforeAnythingIsSent) {
  const FatalCase& fatal = GetParam();
  ScratchDir dir;
  dir.WriteLines("poll.cfg", fatal.config);
  dir.WriteLines("DOOR.SYS", fatal.drop_file);

  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty, .device = fatal.device});
  EXPECT_EQ(door.WaitExit(), 10);

  const std::string& error = door.Stderr();
  EXPECT_NE(error.find(fatal.stderr_names), std::string::npos) << Printable(error);
  // Needed before the next check: for an empty string find gives npos and size() - 1 wraps round
  // to the same value, so the comparison would pass.
  ASSERT_FALSE(error.empty());
  // The first newline must also be the last character, which rules out both a second line and an
  // unfinished one.
  EXPECT_EQ(error.find('\n'), error.size() - 1) << "not one line: " << Printable(error);
  EXPECT_EQ(door.caller().Received(), "") << "the caller received bytes";
  const PollSetup poll = ShortPoll();
  // Stricter than ExpectNothingVoted, which would accept an empty voter file: these faults must
  // end the run before that file is created.
  EXPECT_FALSE(dir.Exists(poll.VoterFile()));
  ExpectNothingVoted(dir, poll);
  EXPECT_FALSE(dir.Exists("error.log"));
}

const std::vector<std::string> kPollConfig = ShortPoll().ConfigLines();
const std::vector<std::string> kDoorSys = DoorSysLines("COM1:", "Faye Tall", "Hometown", true);

// Each row spoils one input and keeps the others usable, so the name looked for on standard error
// points at the culprit. PortWithoutColon, for instance, differs from kDoorSys only in "COM1" for
// "COM1:".
INSTANTIATE_TEST_SUITE_P(
    Faults, FatalStartup,
    ::testing::Values(
        FatalCase{"DeviceCannotBeOpened", kPollConfig, kDoorSys, "/nonexistent/device", "/nonexistent/device"},
        FatalCase{"PortWithoutColon", kPollConfig, DoorSysLines("COM1", "Faye Tall", "Hometown", true), std::nullopt,
                  "COM1"},
        FatalCase{"ConfigurationOfThreeLines", FirstLines(kPollConfig, 3), kDoorSys, std::nullopt, "poll.cfg"},
        FatalCase{"DoorSysOf51Lines", kPollConfig, FirstLines(kDoorSys, 51), std::nullopt, "DOOR.SYS"}),
    [](const auto& test_case) { return std::string(test_case.param.label); });

}  // namespace
}  // namespace pollwick::process_testing
