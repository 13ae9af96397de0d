#include "booth/config/booth_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

// Words that name existing files are polls; switch words are switches
// however they are run together; everything else is left over.
TEST(BoothCommand, FilesSwitchWordsAndWordsLeftOver) {
  const test_support::ScratchDir dir(test_support::ScratchDir::kWorkingDirectory);
  dir.Write("a.cfg", "x");
  dir.Write("B.CFG", "x");
  const std::string absolute = dir.PathOf("a.cfg");
  const struct {
    std::string tail;
    std::vector<std::string> files;
    std::vector<std::string> left_over;
  } cases[] = {
      {"a.cfg", {"a.cfg"}, {}},
      {"missing.cfg b.cfg /s/U", {"missing.cfg", "b.cfg"}, {}},
      {"a.cfg " + absolute + " /L", {"a.cfg", absolute}, {}},
      {"a.cfg /Srv/poll.cfg x/L /LX /", {"a.cfg"}, {"/Srv/poll.cfg", "x/L", "/LX", "/"}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    const BoothCommand command = ParseBoothCommand(c.tail);
    EXPECT_EQ(command.config_files, c.files) << c.tail;
    EXPECT_EQ(command.ignored_words, c.left_over) << c.tail;
  }
}

// A drop file is never a poll: one with a drop file's name (in any case), the
// very file configuration line 1 names (through another name too), or the
// /D: word's file. The /D: word itself is neither a poll nor left over.
TEST(BoothCommand, DropFilesAreNoPolls) {
  const test_support::ScratchDir dir(test_support::ScratchDir::kWorkingDirectory);
  dir.Write("a.cfg", "node1/caller.dat\r\n1\r\n");
  dir.Write("b.cfg", "x");
  std::filesystem::create_directory(dir.PathOf("node1"));
  dir.Write("node1/caller.dat", "x");
  dir.Write("node2.dat", "x");
  for (const char* name : {"door.sys", "DORINFO1.DEF", "dorinfoz.def", "Chain.Txt", "DOOR32.SYS", "DORINFO.DEF"}) {
    dir.Write(name, "x");
  }
  const struct {
    std::string tail;
    std::vector<std::string> files;
    std::vector<std::string> drop_files;
  } cases[] = {
      {"a.cfg door.sys DORINFO1.DEF dorinfoz.def Chain.Txt DOOR32.SYS b.cfg",
       {"a.cfg", "b.cfg"},
       {"door.sys", "DORINFO1.DEF", "dorinfoz.def", "Chain.Txt", "DOOR32.SYS"}},
      {"a.cfg DORINFO.DEF", {"a.cfg", "DORINFO.DEF"}, {}},
      {"a.cfg node1/caller.dat " + dir.PathOf("node1/caller.dat"),
       {"a.cfg"},
       {"node1/caller.dat", dir.PathOf("node1/caller.dat")}},
      {"a.cfg /D:node2.dat node2.dat b.cfg /d:", {"a.cfg", "b.cfg"}, {"node2.dat"}},
  };
  for (const auto& c : cases) {
    const BoothCommand command = ParseBoothCommand(c.tail);
    EXPECT_EQ(command.config_files, c.files) << c.tail;
    EXPECT_EQ(command.drop_file_words, c.drop_files) << c.tail;
    EXPECT_EQ(command.ignored_words, std::vector<std::string>{}) << c.tail;
  }
}

}  // namespace
}  // namespace pollwick
