/*
 * Checks how a drop file's kind follows from its name alone, and which command lines yield a drop
 * file word. The command lines are split by CommandWords first, so the second test covers the
 * splitting and the search together.
 */
#include "door/startup/drop_file_word.h"

#include <gtest/gtest.h>

#include <string>

#include "door/startup/door_config.h"
#include "platform/base/fatal_error.h"

namespace pollwick {
namespace {

TEST(DropFileWord, KindFromTheFilesOwnName) {
  const struct {
    const char* path;
    int kind;
  } cases[] = {
      {"DOOR.SYS", 1},      {"node1/door.sys", 1}, {"C:\\BBS\\NODE1\\Door.Sys", 1},
      {"DORINFO1.DEF", 2},  {"dorinfoa.def", 2},   {"DORINFO.DEF", 0},
      {"DORINFO12.DEF", 0}, {"DORINFO_.DEF", 0},   {"CHAIN.TXT", 3},
      {"chain.txt", 3},     {"DOOR32.SYS", 4},     {"nodes/DOOR.SYS/x", 0},
      {"DOOR.SYS.bak", 0},  {"caller.dat", 0},     {"", 0},
  };
  // The path is streamed so that a failure tells which row broke; the loop goes on to the
  // remaining rows.
  for (const auto& c : cases) EXPECT_EQ(DropFileKindOfName(c.path), c.kind) << c.path;
}

TEST(DropFileWord, OneWordAfterTheConfigurationFile) {
  EXPECT_FALSE(FindDropFileWord(CommandWords("poll.cfg /L /S")));
  // The first word is always the configuration file, whatever it looks like.
  EXPECT_FALSE(FindDropFileWord(CommandWords("/D:poll.cfg")));
  const auto named = FindDropFileWord(CommandWords("poll.cfg /S /d:node1\\DOOR.SYS /L"));
  // Ends the test here when no word was found, before the lines below dereference an empty
  // optional.
  ASSERT_TRUE(named);
  EXPECT_EQ(named->word, "/d:node1\\DOOR.SYS");
  EXPECT_EQ(named->path, "node1\\DOOR.SYS");
  EXPECT_THROW(FindDropFileWord(CommandWords("poll.cfg /D:")), DoorFailure);
  EXPECT_THROW(FindDropFileWord(CommandWords("poll.cfg /D:a.sys /D:b.sys")), DoorFailure);
}

}  // namespace
}  // namespace pollwick
