// A door waiting for its caller blocks instead of spinning, and still answers
// a key at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

// Processor time (user + system) the process has used so far, in milliseconds.
long CpuMilliseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold blanks; fields 3 on follow it.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::vector<std::string> field{"", "", ""};
  for (std::string token; fields >> token;) field.push_back(token);
  if (field.size() < 16) return -1;
  const long ticks = std::stol(field[14]) + std::stol(field[15]);  // utime, stime
  return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

std::string Locate(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

TEST(Waiting, DoorAtTheBallotUsesNoProcessorAndAnswersKeysAtOnce) {
  ScratchDir dir;
  PollSetup poll;
  poll.choices = {"Yes", "No"};
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Wendy Waiting", "Hometown", true));
  // Entries of 5: the list's brackets in column 36.
  auto entry = [](int item, bool highlight) {
    return Locate(7 + item, 37) + (highlight ? Color(0, 7) : Color(3, 0)) + (item == 1 ? " Yes " : " No  ");
  };

  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller(entry(1, true)));
  ASSERT_TRUE(door.WaitForSysop(" No "));

  const long cpu_before = CpuMilliseconds(door.pid());
  PumpFor(Milliseconds(3000));
  const long cpu_after = CpuMilliseconds(door.pid());
  ASSERT_GE(cpu_before, 0);
  const long used = cpu_after - cpu_before;
  std::printf("processor time while waiting 3 s: %ld ms\n", used);
  EXPECT_LT(used, 30) << "more than 1% of a core while waiting";

  // Down and Up in turn; each repaints the two entries concerned.
  std::vector<double> answers;
  int selected = 1;
  for (int key = 0; key < 5; ++key) {
    const int next = 3 - selected;
    const std::string repaint = entry(selected, false) + entry(next, true);
    const auto sent = std::chrono::steady_clock::now();
    door.caller().Send(selected == 1 ? "\x1b[B" : "\x1b[A");
    ASSERT_TRUE(door.WaitForCaller(repaint));
    answers.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
    selected = next;
  }
  std::sort(answers.begin(), answers.end());
  std::printf("key to repaint: fastest %.2f ms, median %.2f ms, slowest %.2f ms\n", answers.front(), answers[2],
              answers.back());
  EXPECT_LT(answers[2], 100.0);

  door.sysop().Send("\x1b[15~");
  EXPECT_EQ(door.WaitExit(), 4);
}

}  // namespace
}  // namespace pollwick::process_testing
