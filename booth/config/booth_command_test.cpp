#include "booth/config/booth_command.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pollwick
