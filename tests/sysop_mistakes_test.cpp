// The mistakes a new sysop makes, each said out loud on the sysop's channel:
// standard error when it is a line of its own, pollwick.log (with the date and
// time) when standard error is the caller's pty. Each row also fixes the exit
// code, what the caller got and which files the run leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/door_process.h"
#include "tests/support/digit_pattern.h"

namespace pollwick::process_testing {
namespace {

namespace fs = std::filesystem;

// What Perform() does at the terminals once the door runs. Each value other than kNothing first
// waits for a text on the screen, so a row must pick one whose text its run shows.
enum class Act {
  kNothing,         // the run ends by itself
  kVote,            // the caller presses Enter at the ballot
  kAnyKey,          // the caller answers the press-a-key prompt of a set-up fault
  kHangUpAtBallot,  // the caller hangs up at the ballot
  kSysopVotes,      // local mode: the sysop presses Enter at the ballot
};

// Chooses how the door is started and also where the test then looks for the lines: in
// door.Stderr() or in pollwick.log.
enum class Sysop { kStderrIsItsOwn, kStderrIsTheCallersPty };

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Sysop;
// without it a failure would print the value in a raw form.
void PrintTo(Sysop sysop, std::ostream* out) {
  *out << (sysop == Sysop::kStderrIsItsOwn ? "stderr a pipe of its own" : "stderr the caller's pty");
}

// One row of kMistakes. The rows fill the fields by position, so a field added or moved here must
// be added or moved in each row too.
struct Mistake {
  const char* label;
  // Writes the poll's files into dir; may change the poll's set-up first.
  void (*prepare)(const ScratchDir& dir, PollSetup& poll);
  // {DIR} is filled in here as well, after prepare has run and before the door starts.
  std::vector<std::string> args;
  // A row with kNone runs with standard error on a pipe and is skipped for the caller's pty.
  CallerLine caller;
  Act act;
  // The sysop's lines without "pollwick: "; {DIR} stands for the run's directory.
  std::vector<std::string> lines;
  int exit_code;
  std::string caller_gets;               // a piece of what the caller received; "" for not one byte
  // Compared as a whole vector with dir.Names(), so the order counts as well as the names.
  std::vector<std::string> files_after;  // the run directory's names, pollwick.log aside
};

void PrintTo(const Mistake& m, std::ostream* out) { *out << m.label; }

// Takes the configuration from poll as it stands at the call, so the functions below change poll
// first and call this last. A change made afterwards would not reach poll.cfg.
void WriteStandardPoll(const ScratchDir& dir, PollSetup& poll) {
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", true));
}

// The configuration and drop file in the BBS's node directory, the door
// started from the directory above it.
void PollInNodeDirectory(const ScratchDir& dir, PollSetup& poll) {
  fs::create_directory(dir.PathOf("node1"));
  // Set before ConfigLines() is called, so that the configuration written next names the drop file
  // in node1.
  poll.drop_file = dir.PathOf("node1/DOOR.SYS");
  dir.WriteLines("node1/poll.cfg", poll.ConfigLines());
  dir.WriteLines("node1/DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", true));
  // With a ballot screen in place the run has no missing screen to report, so the row expects the
  // line about the directory and no other.
  dir.WriteLines("node1/poll.ans", {"The ballot screen"});
}

void PollWithVotesWithoutScreens(const ScratchDir& dir, PollSetup& poll) {
  WriteStandardPoll(dir, poll);
  // The two files agree on one vote: one voter entry here and a tally that adds up to 1 below. As
  // the poll already has its files, the row expects no line about starting a new poll.
  dir.Write(poll.VoterFile(), VoterFileBytes({{"Earlier Caller", "01-01-2000", 2}}));
  dir.Write(poll.TallyFile(), TallyBytes({0, 1}));
}

// Report lines that would overwrite the poll's own files: the tally file in
// another letter case, the voter file through a link (the file not made yet),
// the door's error log.
void ReportOnTheTallyFile(const ScratchDir& dir, PollSetup& poll) {
  // Differs from the tally file poll.tab in case alone. On a case-sensitive file system these are
  // two files, so the row passes only if the door compares the names without regard to case.
  poll.tabulation_plain = "POLL.TAB";
  WriteStandardPoll(dir, poll);
}

void ReportLinkedToTheVoterFile(const ScratchDir& dir, PollSetup& poll) {
  poll.tabulation_ansi = "tally.lnk";
  // The target is relative and so resolves beside the link, to poll.log in the run's directory.
  // The row's files_after lists the link but no poll.log: the refused run must not create the
  // target.
  fs::create_symlink("poll.log", dir.PathOf("tally.lnk"));
  WriteStandardPoll(dir, poll);
}

void ReportOnTheErrorLog(const ScratchDir& dir, PollSetup& poll) {
  poll.log_plain = "error.log";
  WriteStandardPoll(dir, poll);
}

void BlankChoiceInNewPoll(const ScratchDir& dir, PollSetup& poll) {
  poll.choices = {"Red", "Green", "", "Blue"};
  WriteStandardPoll(dir, poll);
}

void EmptyBaseNameInNewPoll(const ScratchDir& dir, PollSetup& poll) {
  poll.base_name = "";
  WriteStandardPoll(dir, poll);
}

void OneChoiceOnly(const ScratchDir& dir, PollSetup& poll) {
  // Replaces the two choices the test body set, which leaves one where the door asks for at least
  // two.
  poll.choices = {"Yes"};
  WriteStandardPoll(dir, poll);
}

// Writes no drop file at all. Two rows share this and differ in the caller: with a caller's line
// the run must end with code 10, without one it goes on in local mode and ends with 0.
void DropFileNotThere(const ScratchDir& dir, PollSetup& poll) {
  poll.drop_file = "NODE1/DOOR.SYS";
  dir.WriteLines("poll.cfg", poll.ConfigLines());
}

void Door32TimePlaceholder(const ScratchDir& dir, PollSetup& poll) {
  poll.drop_file = "DOOR32.SYS";
  poll.drop_kind = "4";
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR32.SYS", {"1", "0", "38400", "Test BBS", "12", "JANE DOE", "jd", "30", "N/A", "1", "3"});
}

void ErrorLogIsADirectory(const ScratchDir& dir, PollSetup& poll) {
  WriteStandardPoll(dir, poll);
  // A directory cannot be opened for appending whoever runs the test, whereas a file with its
  // rights taken away would still open for root.
  fs::create_directory(dir.PathOf("error.log"));
}

// Starts with its own separator, so a row appends it directly to the problem text. These strings
// are built at run time in the order they are defined, so they must stay above kMistakes, which
// copies them.
const std::string kSyntax =
    "; syntax: pollwick <config-file> [<poll-config-file> ...] [/D:drop-file] [/L] [/S] [/U] [/C] or pollwick "
    "<config-file> "
    "[<poll-config-file> ...] /R";
const std::string kNewPoll = "starting a new poll in {DIR}";
const std::string kNoScreen = "no ballot screen poll.asc in {DIR}";
const std::vector<std::string> kPollFiles{"poll.lck",    "poll.log",    "poll.tab",   "results.ans",
                                          "results.txt", "votelog.ans", "votelog.txt"};
const std::vector<std::string> kSetUp{"DOOR.SYS", "poll.cfg"};

// Sorts by byte value, which puts DOOR.SYS before poll.cfg. Duplicates are kept, so a name in both
// lists would be expected twice and fail the row.
std::vector<std::string> Plus(std::vector<std::string> names, const std::vector<std::string>& more) {
  names.insert(names.end(), more.begin(), more.end());
  std::sort(names.begin(), names.end());
  return names;
}

// Exit codes follow how far a run gets: 0 when the caller votes or is shown the set-up fault, 10
// when the configuration or the drop file of a caller's run cannot be found, 3 when the vote's
// error log cannot be appended to. Each label becomes part of a test name, so it must be unique
// and hold just letters, digits and underscores.
const Mistake kMistakes[] = {
    {"StartedInAnotherDirectoryThanThePoll",
     PollInNodeDirectory,
     {"{DIR}/node1/poll.cfg"},
     CallerLine::kPty,
     Act::kVote,
     {"starting a new poll in {DIR}/node1, beside the config file, not in the current directory {DIR}"},
     0,
     "Thank you for voting!",
     {"node1"}},
    {"MissingBallotScreen",
     PollWithVotesWithoutScreens,
     {"poll.cfg"},
     CallerLine::kPty,
     Act::kVote,
     {kNoScreen},
     0,
     "Thank you for voting!",
     Plus(kSetUp, kPollFiles)},
    {"BlankLineAmongTheChoices",
     BlankChoiceInNewPoll,
     {"poll.cfg"},
     CallerLine::kPty,
     Act::kAnyKey,
     {"config file poll.cfg, line 17: a blank choice line among the choices"},
     0,
     "Choice line 17 of Pollwick config file is empty!",
     kSetUp},
    {"EmptyBaseName",
     EmptyBaseNameInNewPoll,
     {"poll.cfg"},
     CallerLine::kPty,
     Act::kAnyKey,
     {"config file poll.cfg, line 8: the base name of the poll's files is empty"},
     0,
     "Invalid filename on line 8 of Pollwick config file!",
     kSetUp},
    {"ReportOnTheTallyFile",
     ReportOnTheTallyFile,
     {"poll.cfg"},
     CallerLine::kPty,
     Act::kAnyKey,
     {"config file poll.cfg, line 10: the report path POLL.TAB names the tally file of config file poll.cfg "
      "poll.tab, which the first vote would overwrite; give the report a file of its own"},
     0,
     "Invalid filename on line 10 of Pollwick config file!",
     kSetUp},
    {"ReportLinkedToTheVoterFile",
     ReportLinkedToTheVoterFile,
     {"poll.cfg"},
     CallerLine::kPty,
     Act::kAnyKey,
     {"config file poll.cfg, line 9: the report path tally.lnk names the voter file of config file poll.cfg "
      "poll.log, which the first vote would overwrite; give the report a file of its own"},
     0,
     "Invalid filename on line 9 of Pollwick config file!",
     {"DOOR.SYS", "poll.cfg", "tally.lnk"}},
    {"ReportOnTheErrorLog",
     ReportOnTheErrorLog,
     {"poll.cfg"},
     CallerLine::kPty,
     Act::kAnyKey,
     {"config file poll.cfg, line 12: the report path error.log names the error log error.log, which the first "
      "vote would overwrite; give the report a file of its own"},
     0,
     "Invalid filename on line 12 of Pollwick config file!",
     kSetUp},
    {"FailedCheckWritesNothing",
     OneChoiceOnly,
     {"poll.cfg"},
     CallerLine::kPty,
     Act::kAnyKey,
     {"config file poll.cfg, lines 15-24: fewer than two voting choices"},
     0,
     "Less than two voting choices are listed in the Pollwick config file!!",
     kSetUp},
    {"MistypedConfigurationName",
     WriteStandardPoll,
     {"pol.cfg"},
     CallerLine::kPty,
     Act::kNothing,
     {"config file pol.cfg in {DIR}: no such file" + kSyntax},
     10,
     "",
     kSetUp},
    {"WrongDropFileWithACallerOnALine",
     DropFileNotThere,
     {"poll.cfg"},
     CallerLine::kPty,
     Act::kNothing,
     {"drop file NODE1/DOOR.SYS: no such file; with a caller's line set (POLLWICK_COMn) the door never falls back "
      "to the local session (/L starts it)"},
     10,
     "",
     {"poll.cfg"}},
    {"WrongDropFileWithoutACaller",
     DropFileNotThere,
     {"poll.cfg"},
     CallerLine::kNone,
     Act::kSysopVotes,
     {"drop file NODE1/DOOR.SYS: no such file: local mode", kNewPoll, kNoScreen},
     0,
     "",
     Plus({"poll.cfg"}, kPollFiles)},
    {"Door32TimeLineHoldsAPlaceholder",
     Door32TimePlaceholder,
     {"poll.cfg"},
     CallerLine::kPty,
     Act::kVote,
     {"drop file DOOR32.SYS: line 9 (minutes left) holds \"N/A\", no number: read as 60 minutes", kNewPoll, kNoScreen},
     0,
     "Thank you for voting!",
     Plus({"DOOR32.SYS", "poll.cfg"}, kPollFiles)},
    {"ErrorLogCannotBeAppended",
     ErrorLogIsADirectory,
     {"poll.cfg"},
     CallerLine::kPty,
     Act::kHangUpAtBallot,
     {kNewPoll, kNoScreen, "cannot append to {DIR}/error.log: Is a directory"},
     3,
     kBallotReady,
     Plus(kSetUp, {"error.log"})},
};

std::string WithDirectory(std::string text, const std::string& dir) {
  // The search goes on behind the inserted directory, so its text is never searched again. With
  // dir "/tmp/x", "{DIR}/a {DIR}" becomes "/tmp/x/a {DIR}", and the search from 6 finds the second
  // mark at 9.
  for (std::size_t at = text.find("{DIR}"); at != std::string::npos; at = text.find("{DIR}", at + dir.size())) {
    text.replace(at, 5, dir);
  }
  return text;
}

// When an awaited text does not come, nothing is sent and nothing fails here; the test's checks of
// the exit code and the output have to show it.
void Perform(DoorProcess& door, Act act) {
  switch (act) {
    case Act::kNothing:
      return;
    case Act::kVote:
      if (door.WaitForCaller(kBallotReady)) door.caller().Send("\r");
      return;
    case Act::kAnyKey:
      // The prompt goes out before the door empties the type-ahead, so a key
      // sent at once may be flushed: it is sent again until the door ends.
      if (!door.WaitForCaller("Press a key")) return;
      // Bounded at 50 tries of 100 ms, about five seconds, so a door that never ends cannot hold
      // the loop; WaitExit() in the test then has the last word.
      for (int tries = 0; tries < 50 && !door.Ended(); ++tries) {
        door.caller().Send("x");
        PumpFor(Milliseconds{100});
      }
      return;
    case Act::kHangUpAtBallot:
      if (door.WaitForCaller(kBallotReady)) door.caller().HangUp();
      return;
    case Act::kSysopVotes:
      // Waits for the second of the choices the test body sets, so this act suits rows that leave
      // Yes and No in place.
      if (door.WaitForSysop(" No ")) door.sysop().Send("\r");
      return;
  }
}

// The lines of pollwick.log less their date and time, which must be today's.
std::vector<std::string> LoggedLines(const std::string& log) {
  std::vector<std::string> lines;
  // Twenty characters: ten of date, a blank, eight of time and a blank.
  constexpr std::string_view kStamp = "##-##-#### ##:##:## ";
  std::size_t start = 0;
  // Takes in lines ended by a newline; a last piece without one is not counted.
  for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string_view entry = std::string_view(log).substr(start, end - start);
    // The length is tested first because substr() throws when it starts past the end of a shorter
    // entry. A line without stamp or prefix is passed over, so an expected line written that way
    // shows up as missing in the test's comparison.
    if (entry.size() < kStamp.size() || !test_support::MatchesDigitPattern(entry.substr(0, kStamp.size()), kStamp) ||
        !entry.substr(kStamp.size()).starts_with("pollwick: ")) {
      continue;
    }
    EXPECT_EQ(entry.substr(0, 10), TodayDate());
    // The newline cut off above is put back, as the test's expected lines end in one.
    lines.push_back(std::string(entry.substr(kStamp.size())) + "\n");
  }
  return lines;
}

class SysopMistake : public ::testing::TestWithParam<std::tuple<Mistake, Sysop>> {};

TEST_P(SysopMistake, IsSaidOnTheSysopsChannel) {
  const auto& [m, sysop] = GetParam();
  const bool on_caller = sysop == Sysop::kStderrIsTheCallersPty;
  // Skipped before a directory or a process is made, since there is no pty that standard error
  // could share.
  if (on_caller && m.caller == CallerLine::kNone) GTEST_SKIP() << "no caller's line to share";
  ScratchDir dir;
  PollSetup poll;
  // Set before prepare runs, so that a row can replace the choices with its own.
  poll.choices = {"Yes", "No"};
  m.prepare(dir, poll);
  const std::string run_dir = dir.path().string();
  std::vector<std::string> args;
  for (const std::string& arg : m.args) args.push_back(WithDirectory(arg, run_dir));

  DoorProcess door(dir, {.args = args, .caller = m.caller, .stderr_on_caller = on_caller});
  Perform(door, m.act);
  EXPECT_EQ(door.WaitExit(), m.exit_code);
  // Output may still be on its way when the process has ended, so it is collected before anything
  // received is compared.
  PumpUntilQuiet();

  std::vector<std::string> expected;
  for (const std::string& line : m.lines) expected.push_back("pollwick: " + WithDirectory(line, run_dir) + "\n");
  // pollwick.log is taken out of this list just when standard error is the caller's pty; in the
  // other case the file must not exist.
  std::vector<std::string> names = dir.Names();
  if (on_caller) {
    EXPECT_EQ(door.Stderr(), "");
    EXPECT_EQ(LoggedLines(dir.Read("pollwick.log").value_or("")), expected);
    names.erase(std::remove(names.begin(), names.end(), "pollwick.log"), names.end());
  } else {
    std::string all;
    for (const std::string& line : expected) all += line;
    // The whole stream is compared, so an extra line or another order fails too.
    EXPECT_EQ(door.Stderr(), all);
    EXPECT_FALSE(dir.Exists("pollwick.log"));
  }
  const std::string caller_got = door.HasCaller() ? door.caller().Received() : std::string();
  // The empty text needs a branch of its own: find("") succeeds in any string and would let any
  // output pass. A row without a caller goes to the other branch, where the empty text is found in
  // the empty string.
  if (m.caller != CallerLine::kNone && m.caller_gets.empty()) {
    EXPECT_EQ(Printable(caller_got), "");
  } else {
    EXPECT_NE(caller_got.find(m.caller_gets), std::string::npos) << Printable(caller_got);
  }
  EXPECT_EQ(caller_got.find("pollwick:"), std::string::npos) << "a line for the sysop reached the caller";
  EXPECT_EQ(names, m.files_after);
}

// Pairs each row with both places for standard error and names the tests after them, as in
// EmptyBaseName_StderrPipe.
INSTANTIATE_TEST_SUITE_P(Mistakes, SysopMistake,
                         ::testing::Combine(::testing::ValuesIn(kMistakes),
                                            ::testing::Values(Sysop::kStderrIsItsOwn, Sysop::kStderrIsTheCallersPty)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).label) +
                                  (std::get<1>(test.param) == Sysop::kStderrIsItsOwn ? "_StderrPipe"
                                                                                     : "_StderrCallersPty");
                         });

}  // namespace
}  // namespace pollwick::process_testing
