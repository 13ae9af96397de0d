// A command line without a usable configuration file shows the usage screen
// on the sysop's terminal and ends the run with nothing written.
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
};

void PrintTo(const UsageCase& test_case, std::ostream* out) { *out << test_case.label; }

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, ShowsTheUsageScreenAndEndsWithCodeZero) {
  ScratchDir dir;
  if (GetParam().empty_config) dir.Write("poll.cfg", "");

  DoorProcess door(dir, {.args = GetParam().args});
  EXPECT_EQ(door.WaitExit(), 0);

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
  EXPECT_EQ(door.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(CommandLines, Usage,
                         ::testing::Values(UsageCase{"NoArgument", {}, false},
                                           UsageCase{"MissingFile", {"nosuch.cfg"}, false},
                                           UsageCase{"EmptyConfigurationFile", {"poll.cfg"}, true}),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

}  // namespace
}  // namespace pollwick::process_testing
