/*
 * Exercises the two ways ConfigFile hands out lines: RequireLine, which throws once the file is
 * exhausted, and NextLine, which then gives empty strings. Both tests write a small file, read it
 * to its end and compare the failure text in full, because that text carries the running count of
 * lines read.
 */
#include "door/startup/config_file.h"

#include <gtest/gtest.h>

#include "platform/base/fatal_error.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::ScratchDir;
using test_support::WriteFile;

// Uses up a line when the read succeeds; the text returned then matches no expected message, so a
// missing exception shows up as a mismatch.
std::string FailureOf(ConfigFile& config) {
  try {
    config.RequireLine();
  } catch (const DoorFailure& failure) {
    return failure.what();
  }
  return "no failure";
}

TEST(ConfigFileTest, RequiredLineMissingNamesTheFileAndTheCounts) {
  ScratchDir scratch{ScratchDir::kWorkingDirectory};
  struct Case {
    std::string bytes;
    int lines;
    std::string failure;
  };
  // The lines field is how many reads must succeed first. An unterminated last line counts as one,
  // and a lone 0x1A, the DOS end-of-file mark, gives none.
  const Case cases[] = {
      {"DOOR.SYS\r\n1\r\n", 2,
       "config file door.cfg: line 3 is missing (the file has 2 lines, the door needs at least 4)"},
      {"DOOR.SYS", 1, "config file door.cfg: line 2 is missing (the file has 1 line, the door needs at least 4)"},
      {"\x1a", 0, "config file door.cfg: line 1 is missing (the file has 0 lines, the door needs at least 4)"},
  };
  for (const Case& c : cases) {
    WriteFile("door.cfg", c.bytes);
    ConfigFile config;
    ASSERT_TRUE(config.Open("door.cfg"));
    for (int i = 0; i < c.lines; ++i) config.RequireLine();
    EXPECT_EQ(FailureOf(config), c.failure);
  }
}

TEST(ConfigFileTest, NextLineGivesEmptyLinesForeverAtTheEnd) {
  ScratchDir scratch{ScratchDir::kWorkingDirectory};
  WriteFile("DOOR.CFG", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
  ConfigFile config;
  ASSERT_TRUE(config.Open("door.cfg"));
  EXPECT_TRUE(config.IsOpen());
  for (const char* expected : {"one", "two", "three", "four"}) EXPECT_EQ(config.RequireLine(), expected);
  EXPECT_EQ(config.NextLine(), "five");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(config.NextLine(), "");
  EXPECT_EQ(config.LinesRead(), 5);
  // A required line past line 4 names the line itself as needed.
  EXPECT_EQ(FailureOf(config),
            "config file door.cfg: line 6 is missing (the file has 5 lines, the door needs at least 6)");

  config.Close();
  EXPECT_EQ(config.NextLine(), "");
  EXPECT_FALSE(ConfigFile().Open("missing.cfg"));
}

}  // namespace
}  // namespace pollwick
