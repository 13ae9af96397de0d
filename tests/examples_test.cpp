// The bundled example poll: what a sysop starts from must pass the door's own
// check, and its screens must show the same on every caller's terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

const std::filesystem::path kExamples = std::filesystem::path(POLLWICK_SOURCE_DIR) / "examples";

std::string ExampleFile(const std::string& name) {
  std::ifstream in(kExamples / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A code page 437 glyph of a control byte (such as the arrows at 24 and 25)
// reaches a caller without /U as the control byte itself, which shows nothing.
TEST(ExamplePoll, ScreensHoldNoGlyphOfAControlByte) {
  for (const char* name : {"bestbbs.ans", "bestbbs.asc"}) {
    const std::string screen = ExampleFile(name);
    ASSERT_FALSE(screen.empty()) << name;
    for (std::size_t at = 0; at < screen.size(); ++at) {
      const auto byte = static_cast<unsigned char>(screen[at]);
      EXPECT_TRUE(byte >= 32 || byte == '\r' || byte == '\n' || byte == 0x1b)
          << name << ": byte " << static_cast<int>(byte) << " at offset " << at;
    }
  }
}

TEST(ExamplePoll, PassesTheDoorsCheck) {
  ScratchDir dir;
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    dir.Write(entry.path().filename().string(), ExampleFile(entry.path().filename().string()));
  }
  DoorProcess door(dir, {.args = {"--check", "poll.cfg", "/L"}});
  EXPECT_EQ(door.WaitExit(), 0);
  PumpUntilQuiet();
  EXPECT_NE(door.sysop().Received().find("0 faults"), std::string::npos) << door.sysop().Received();
}

}  // namespace
}  // namespace pollwick::process_testing
