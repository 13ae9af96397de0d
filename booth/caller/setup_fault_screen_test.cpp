#include "booth/caller/setup_fault_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/fatal_error.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::SimDoorTest;
using test_support::WriteFile;

// The line fails while the caller is told (an output stall): the run ends as a fatal error, and its one line on
// standard error still carries the configuration fault the sysop has to mend.
TEST_F(SimDoorTest, SetupFaultNoteSurvivesALineFailureAtThePrompt) {
  WriteFile("poll.cfg", "x\r\n");
  ASSERT_TRUE(door.config.Open("poll.cfg"));
  MakeRemote();
  GrantMinutes(60);
  platform.on_wait = [] { throw DoorFailure("the caller's line took no output for 30 seconds"); };
  try {
    ReportSetupFault(door, "[Press a key]", "Too few choices.", "line 16: fewer than two choices");
    ADD_FAILURE() << "returned";
  } catch (const DoorFailure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "config file poll.cfg, line 16: fewer than two choices; then the caller's line took no output for "
              "30 seconds");
  }
}

}  // namespace
}  // namespace pollwick
