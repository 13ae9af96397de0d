// A command line without a usable configuration file shows the usage screen
// on the sysop's terminal and ends the run with nothing written. A name given
// and not usable is a failure the BBS sees (code 10), and the sysop reads why.
#include <gtest/gtest.h>

#include <fstream>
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
  const std::string line =
      c.problem.empty()
          ? std::string()
          : "pollwick: config file " + c.args.at(0) + " in " + dir.path().string() + ": " + c.problem +
                "; syntax: pollwick <config-file> [<poll-config-file> ...] [/D:drop-file] [/L] [/S] [/U] [/C] or "
                "pollwick <config-file> [<poll-config-file> ...] /R\n";
  EXPECT_EQ(door.Stderr(), line);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, Usage,
                         ::testing::Values(UsageCase{"NoArgument", {}, false, 0, ""},
                                           UsageCase{"MissingFile", {"nosuch.cfg"}, false, 10, "no such file"},
                                           UsageCase{"EmptyConfigurationFile", {"poll.cfg"}, true, 10, "is empty"}),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

// The forms of the manual's SYNOPSIS, one string each, as a line of text
// writes them: .I word is <word>, .OP word and .RI [ word " ...]" are in
// brackets, .B word is the word.
std::vector<std::string> SynopsisForms() {
  std::ifstream manual(std::string(POLLWICK_SOURCE_DIR) + "/doc/pollwick.1");
  std::vector<std::string> forms;
  bool in_synopsis = false;
  std::string form;
  for (std::string line; std::getline(manual, line);) {
    if (line.starts_with(".SH")) in_synopsis = line == ".SH SYNOPSIS";
    if (!in_synopsis) continue;
    const std::size_t blank = line.find(' ');
    const std::string macro = line.substr(0, blank);
    std::string word = blank == std::string::npos ? "" : line.substr(blank + 1);
    std::erase(word, '\\');  // \- is a minus
    if (macro == ".SY") {
      form = word;
    } else if (macro == ".I") {
      form += " <" + word + ">";
    } else if (macro == ".B") {
      form += " " + word;
    } else if (macro == ".OP") {
      form += " [" + word + "]";
    } else if (macro == ".RI") {  // [ word " ...]"
      const std::size_t quote = word.find(" \"");
      form += " [<" + word.substr(2, quote - 2) + "> ...]";
    } else if (macro == ".YS") {
      forms.push_back(form);
    }
  }
  return forms;
}

// The syntax the door gives the sysop lists every form of a door's run that
// the manual's SYNOPSIS gives (those that start with a configuration file),
// word for word.
TEST(UsageSyntax, GivesTheFormsOfTheManualsSynopsis) {
  std::vector<std::string> door_forms;
  for (const std::string& form : SynopsisForms()) {
    if (form.starts_with("pollwick <config-file>")) door_forms.push_back(form);
  }
  ASSERT_EQ(door_forms.size(), 2u) << "the run and /R";

  ScratchDir dir;
  DoorProcess door(dir, {.args = {"nosuch.cfg"}});
  EXPECT_EQ(door.WaitExit(), 10);
  const std::string said = door.Stderr();
  const std::string marker = "; syntax: ";
  const std::size_t at = said.find(marker);
  ASSERT_NE(at, std::string::npos) << said;
  std::string syntax = said.substr(at + marker.size());
  if (syntax.ends_with('\n')) syntax.pop_back();
  std::vector<std::string> line_forms;
  for (std::size_t start = 0;;) {
    const std::size_t next = syntax.find(" or ", start);
    line_forms.push_back(syntax.substr(start, next - start));
    if (next == std::string::npos) break;
    start = next + 4;
  }
  EXPECT_EQ(line_forms, door_forms);
}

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
