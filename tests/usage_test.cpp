// A command line without a usable configuration file shows the usage screen
// on the sysop's terminal and ends the run with nothing written. A name given
// and not usable is a failure the BBS sees (code 10), and the sysop reads why.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

struct UsageCase {
  const char* label;
  std::vector<std::string> args;
  bool empty_config;  // poll.cfg exists and is empty
  int exit_code;
  std::string problem;  // after "config file NAME in DIR: "; "" for no line
};

void PrintTo(const UsageCase& test_case, std::ostream* out) { *out << test_case.label; }

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, ShowsTheUsageScreenAndEndsWithItsCode) {
  const UsageCase& c = GetParam();
  ScratchDir dir;
  if (c.empty_config) dir.Write("poll.cfg", "");

  DoorProcess door(dir, {.args = c.args});
  EXPECT_EQ(door.WaitExit(), c.exit_code);

  std::vector<std::string> lines = TerminalLines(door.sysop().Received());
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  const std::vector<std::string> expected{
      "Config file not passed on command line!",
      "",
      "Proper syntax is:  <door filename> <config filename>",
      "",
      "Example:           door.exe door.cfg",
      "",
      "",
      "Or to run the door in LOCAL MODE with the username of Sysop, the syntax is:",
      "",
      "           <door filename> <config filename> /L",
      "",
      "Example:   door.exe door.cfg /L",
  };
  EXPECT_EQ(lines, expected) << "the sysop's terminal received: " << Printable(door.sysop().Received());
  // An empty configuration file is removed; nothing else is created.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
  const std::string line = c.problem.empty()
                               ? std::string()
                               : "pollwick: config file " + c.args.at(0) + " in " + dir.path().string() + ": " +
                                     c.problem + "; syntax: pollwick <config filename> [/L] [/U] [/S] [/R]\n";
  EXPECT_EQ(door.Stderr(), line);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, Usage,
                         ::testing::Values(UsageCase{"NoArgument", {}, false, 0, ""},
                                           UsageCase{"MissingFile", {"nosuch.cfg"}, false, 10, "no such file"},
                                           UsageCase{"EmptyConfigurationFile", {"poll.cfg"}, true, 10, "is empty"}),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

// The version, as the build's one number sets it (also in the status line's title).
TEST(Version, IsPrintedOnStandardOutput) {
  ScratchDir dir;
  DoorProcess door(dir, {.args = {"--version"}});
  EXPECT_EQ(door.WaitExit(), 0);
  PumpUntilQuiet();
  EXPECT_EQ(door.sysop().Received(), "pollwick 2.00\r\n");  // the pty turns LF into CR LF
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pollwick::process_testing
