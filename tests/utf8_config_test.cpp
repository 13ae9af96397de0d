// A configuration saved as UTF-8, as every Linux editor saves it: its texts
// reach a /U caller as what the sysop wrote, the reports hold them in code
// page 437, and the report paths are used as the bytes given.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/door_process.h"
#include "tests/support/sysop_lines.h"

namespace pollwick::process_testing {
namespace {

TEST(Utf8Config, TextsAreReadAsUtf8AndPathsAsBytes) {
  ScratchDir dir;
  PollSetup poll;
  poll.choices = {"Caf\xC3\xA9 cr\xC3\xA8me", "Th\xC3\xA9"};
  poll.tabulation_plain = "r\xC3\xA9sultats.txt";
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JOHN Q. PUBLIC", "Springfield", true));

  DoorProcess door(dir, {.args = {"poll.cfg", "/U"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller("Caf\xC3\xA9 cr\xC3\xA8me"));
  door.caller().Send("\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);

  // The report at the path as given holds 0x82 for the e acute, 0x8A for the e grave.
  const std::optional<std::string> report = dir.Read("r\xC3\xA9sultats.txt");
  ASSERT_TRUE(report.has_value()) << "no report at the UTF-8 path";
  EXPECT_NE(report->find("Caf\x82 cr\x8Ame"), std::string::npos) << Printable(*report);
  EXPECT_EQ(report->find("\xC3"), std::string::npos) << "UTF-8 bytes in the report: " << Printable(*report);
  EXPECT_EQ(door.Stderr(),
            "pollwick: config file poll.cfg: read as UTF-8; its title, footer and choices are shown and stored in code "
            "page 437\n" +
                test_support::NewPollLine(dir.path()) + test_support::NoScreenLine(dir.path(), "poll.asc"));
}

}  // namespace
}  // namespace pollwick::process_testing
