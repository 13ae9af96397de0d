// A caller on standard input and output never sees the sysop's screen: not
// when the drop file names no port (a local logon), and not when the run ends
// before the caller's channel is open (a short drop file, a cut configuration,
// no configuration at all). The sysop learns why on standard error.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

// Each row's text is compared whole with standard error, so the leading semicolon and the closing
// newline count. Only the four rows whose drop file names no port end with it.
const std::string kRefusal = "; a caller on standard input and output never gets the local session (/L starts it)\n";

// The rows fill this struct by position, so a field added or moved here must be moved in every row
// too.
struct StdioFaultCase {
  // Becomes the test's name through the lambda at the end of the suite, so it must be unique and
  // hold only letters, digits and underscores.
  const char* label;
  // Used twice: the configuration names it and the drop lines are written under it, so the two
  // cannot drift apart.
  std::string drop_file;
  std::string drop_kind;
  std::vector<std::string> drop_lines;
  std::vector<std::string> args;
  int port;                  // POLLWICK_COM<port>=stdio
  std::size_t config_lines;  // 0: the whole configuration
  int exit_code;
  // All the door may write to standard error; {DIR} stands for the scratch directory, whose path
  // is known only once the test runs.
  std::string stderr_text;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a failed row instead
// of a dump of the struct's bytes.
void PrintTo(const StdioFaultCase& c, std::ostream* out) { *out << c.label; }

// The 11 lines of a DOOR32.SYS of comm type 0 (a local logon).
std::vector<std::string> LocalDoor32Lines() {
  return {"0", "0", "0", "Pollwick Test BBS", "12", "Jane Doe", "jqp", "30", "60", "1", "3"};
}

std::vector<std::string> ShortDoorSys() {
  std::vector<std::string> lines = DoorSysLines("COM1:", "SHORT FILE", "Hometown", true);
  lines.resize(20);
  return lines;
}

class StdioCallerFault : public ::testing::TestWithParam<StdioFaultCase> {};

// Each row sets up a fresh directory, runs the door once to its end, then checks the exit code,
// both outputs and the absence of any vote.
TEST_P(StdioCallerFault, CallerGetsNoByteAndTheSysopIsTold) {
  const StdioFaultCase& c = GetParam();
  ScratchDir dir;
  PollSetup poll;
  // The drop file's name and kind must be set before ConfigLines is called, since the
  // configuration is built from them.
  poll.drop_file = c.drop_file;
  poll.drop_kind = c.drop_kind;
  poll.choices = {"Yes", "No"};
  std::vector<std::string> config = poll.ConfigLines();
  if (c.config_lines > 0) config.resize(c.config_lines);
  // Written for every row, so MissingConfiguration and NoConfigurationNamed fail because of their
  // arguments although a good poll.cfg lies in the directory.
  dir.WriteLines("poll.cfg", config);
  if (!c.drop_lines.empty()) dir.WriteLines(c.drop_file, c.drop_lines);

  DoorProcess door(dir, {.args = c.args, .caller = CallerLine::kStdio, .port = c.port});
  EXPECT_EQ(door.WaitExit(), c.exit_code);
  // Output may still be unread when the door exits. Without this step the check for an empty
  // caller's side could pass too early.
  PumpUntilQuiet();
  std::string expected = c.stderr_text;
  // Only the first {DIR} is replaced, and 5 is its length; a row without it is compared as
  // written.
  if (const std::size_t at = expected.find("{DIR}"); at != std::string::npos) {
    expected.replace(at, 5, dir.path().string());
  }
  // Equality rather than a search, so an extra message or a piece of the sysop's screen on
  // standard error fails the row as well.
  EXPECT_EQ(door.Stderr(), expected);
  EXPECT_EQ(Printable(door.caller().Received()), "");
  ExpectNothingVoted(dir, poll);
  // Even an empty voter file fails this check.
  EXPECT_FALSE(dir.Exists(poll.VoterFile()));
}

// The pieces join into one line with a single newline at its end. Both rows that use it put it
// straight after their message, hence the leading semicolon.
const std::string kSyntaxLine =
    "; syntax: pollwick <config-file> [<poll-config-file> ...] [/D:drop-file] [/L] [/S] [/U] [/C] or pollwick "
    "<config-file> "
    "[<poll-config-file> ...] /R\n";

// The first four rows write a missing port as each drop file does ("COM0:", "COM0", "0", comm type
// 0), yet the door reports all of them as COM0:. The other four stop at a short drop file, a cut
// configuration, a missing one and none named; only the last exits with 0, the rest with 10.
INSTANTIATE_TEST_SUITE_P(
    Faults, StdioCallerFault,
    ::testing::Values(StdioFaultCase{"DoorSysNamesNoPort",
                                     "DOOR.SYS",
                                     "1",
                                     DoorSysLines("COM0:", "LOCAL LOGON", "Here", true),
                                     {"poll.cfg"},
                                     1,
                                     0,
                                     10,
                                     "pollwick: drop file DOOR.SYS: names no port (COM0:)" + kRefusal},
                      StdioFaultCase{"DorInfoNamesNoPort",
                                     "DORINFO1.DEF",
                                     "2",
                                     DorInfoLines("JANE", "DOE", "Here", true, 60, "COM0"),
                                     {"poll.cfg"},
                                     1,
                                     0,
                                     10,
                                     "pollwick: drop file DORINFO1.DEF: names no port (COM0:)" + kRefusal},
                      StdioFaultCase{"ChainTxtNamesNoPort",
                                     "CHAIN.TXT",
                                     "3",
                                     ChainTxtLines("JANE DOE", true, 3600, "0"),
                                     {"poll.cfg"},
                                     1,
                                     0,
                                     10,
                                     "pollwick: drop file CHAIN.TXT: names no port (COM0:)" + kRefusal},
                      // Comm type 0 is a local logon unless port 1 is set; here the caller is on port 2.
                      StdioFaultCase{"Door32LocalLogonWithCallerOnPortTwo",
                                     "DOOR32.SYS",
                                     "4",
                                     LocalDoor32Lines(),
                                     {"poll.cfg"},
                                     2,
                                     0,
                                     10,
                                     "pollwick: drop file DOOR32.SYS: names no port (COM0:)" + kRefusal},
                      StdioFaultCase{"ShortDropFile",
                                     "DOOR.SYS",
                                     "1",
                                     ShortDoorSys(),
                                     {"poll.cfg"},
                                     1,
                                     0,
                                     10,
                                     "pollwick: drop file DOOR.SYS: 20 lines found, a DOOR.SYS needs 52\n"},
                      StdioFaultCase{
                          "TwoLineConfiguration",
                          "DOOR.SYS",
                          "1",
                          DoorSysLines("COM1:", "JANE DOE", "Here", true),
                          {"poll.cfg"},
                          1,
                          2,
                          10,
                          "pollwick: config file poll.cfg: line 3 is missing (the file has 2 lines, the door needs at "
                          "least 4)\n"},
                      StdioFaultCase{"MissingConfiguration",
                                     "DOOR.SYS",
                                     "1",
                                     DoorSysLines("COM1:", "JANE DOE", "Here", true),
                                     {"nosuch.cfg"},
                                     1,
                                     0,
                                     10,
                                     "pollwick: config file nosuch.cfg in {DIR}: no such file" + kSyntaxLine},
                      StdioFaultCase{"NoConfigurationNamed",
                                     "DOOR.SYS",
                                     "1",
                                     DoorSysLines("COM1:", "JANE DOE", "Here", true),
                                     {},
                                     1,
                                     0,
                                     0,
                                     "pollwick: no config file named on the command line" + kSyntaxLine}),
    [](const auto& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace pollwick::process_testing
