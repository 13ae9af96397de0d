// A node's watch socket is named by the node the drop file names, so the
// sysop finds each node's view without matching process ids; a line that is
// no plain node number leaves the port in the name.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

TEST(WatchSocketName, NodeNumberOfTheDropFileElseThePort) {
  const struct {
    std::string node_line;  // DOOR.SYS line 4
    std::string expected_node;
  } cases[] = {{"7", "7"}, {"1234", "1234"}, {"12345", "1"}, {"node 7", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node_line);
    ScratchDir dir;
    PollSetup poll;
    poll.choices = {"Yes", "No"};
    dir.WriteLines("poll.cfg", poll.ConfigLines());
    std::vector<std::string> drop = DoorSysLines("COM1:", "JANE DOE", "Hometown", true);
    drop[3] = c.node_line;
    dir.WriteLines("DOOR.SYS", drop);
    std::filesystem::create_directory(dir.PathOf("watch"));

    DoorProcess door(
        dir,
        {.args = {"poll.cfg"}, .caller = CallerLine::kStdio, .environment = {"POLLWICK_WATCH=" + dir.PathOf("watch")}});
    ASSERT_TRUE(door.WaitForCaller("\x1b[8;37H\x1b[0;30;47m Yes "));
    const std::string socket = "pollwick-node" + c.expected_node + "-" + std::to_string(door.pid()) + ".sock";
    EXPECT_TRUE(dir.Exists("watch/" + socket)) << socket;
    door.Signal(SIGTERM);
    door.WaitExit();
  }
}

}  // namespace
}  // namespace pollwick::process_testing
