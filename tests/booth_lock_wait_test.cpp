// A booth whose second poll's lock another node holds: wherever the booth
// needs that lock (drawing the menu, visiting the poll, storing a changed
// vote) the caller waits as a single poll's caller does. The wait line comes
// after 2 s, keys typed meanwhile go nowhere, the lock is taken once it is
// let go, and F5, a hang-up and the time limit still end the call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kWaitLine = "\r\nAnother node is recording a vote; please wait.\r\n";
const std::string kWaitingCaller = "Jane Caller";
const std::string kLocalF5 = "\x1b[15~";

// The test stands for the other node: it holds the lock until it lets go.
class OtherNodesLock {
 public:
  explicit OtherNodesLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLK, &lock) == 0;
  }
  ~OtherNodesLock() { LetGo(); }
  OtherNodesLock(const OtherNodesLock&) = delete;
  OtherNodesLock& operator=(const OtherNodesLock&) = delete;

  bool Held() const { return held_; }
  void LetGo() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_ = false;
  }

 private:
  int fd_;
  bool held_ = false;
};

enum class Where { kMenu, kVisit, kChange };
enum class Ending { kLetGo, kSysopF5, kHangUp };

struct WaitCase {
  const char* label;
  Where where;
  Ending ending;
  int code;
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.label; }

class BoothLockWait : public ::testing::TestWithParam<WaitCase> {};

// Typed one key at a time, each once echoed, then Enter.
void Type(DoorProcess& door, const std::string& keys) {
  PumpFor(kPromptSettle);
  for (const char key : keys) {
    door.caller().Send(std::string(1, key));
    ASSERT_TRUE(door.WaitForCaller(std::string(1, key)));
  }
  door.caller().Send("\r");
}

TEST_P(BoothLockWait, CallerIsToldAfterTwoSecondsAndTheCallsEndingsStillWork) {
  const WaitCase& c = GetParam();
  ScratchDir dir;
  const PollSetup first = BoothPoll("first", "Best door game?", {"Yes", "No"});
  const PollSetup second = BoothPoll("second", "Shall we add a chat room?", {"Yes", "No"});
  dir.WriteLines("first.cfg", first.ConfigLines());
  dir.WriteLines("second.cfg", second.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", kWaitingCaller, "Springfield, USA", false));
  const std::string earlier = VoterFileBytes({{"Early Bird", "01-01-1999", 2}});
  const std::string voted = VoterFileBytes({{kWaitingCaller, "01-01-1999", 2}});
  dir.Write(second.VoterFile(), c.where == Where::kChange ? voted : earlier);
  dir.Write(second.TallyFile(), TallyBytes({0, 1}));

  std::optional<OtherNodesLock> lock;
  if (c.where == Where::kMenu) lock.emplace(dir.PathOf("second.lck"));
  DoorProcess door(dir, {.args = {"first.cfg", "second.cfg", "/C"}, .caller = CallerLine::kPty});
  if (c.where == Where::kVisit) {
    ASSERT_TRUE(door.WaitForCaller(kMenuPrompt));
    lock.emplace(dir.PathOf("second.lck"));
    Type(door, "2");
  }
  if (c.where == Where::kChange) {
    ASSERT_TRUE(door.WaitForCaller(kMenuPrompt));
    Type(door, "2");
    ASSERT_TRUE(door.WaitForCaller("Your vote: 2) No"));
    ASSERT_TRUE(door.WaitForCaller("Change your vote? (Y/N) "));
    PumpFor(kPromptSettle);
    door.caller().Send("y");
    ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
    lock.emplace(dir.PathOf("second.lck"));
    Type(door, "1");
  }
  ASSERT_TRUE(lock->Held());
  const auto waiting_from = Clock::now();
  ASSERT_TRUE(door.WaitForCaller(kWaitLine));
  EXPECT_GE(Clock::now() - waiting_from, Milliseconds(1900));
  door.caller().Send("2\r");  // typed while waiting: goes nowhere

  switch (c.ending) {
    case Ending::kLetGo:
      PumpFor(Milliseconds(300));
      lock->LetGo();
      break;
    case Ending::kSysopF5:
      door.sysop().Send(kLocalF5);
      break;
    case Ending::kHangUp:
      door.caller().HangUp();
      break;
  }
  if (c.ending == Ending::kLetGo) {
    if (c.where == Where::kVisit) {
      ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
      Type(door, "1");
    }
    if (c.where != Where::kMenu) {
      ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
    }
    ASSERT_TRUE(door.WaitForCaller(kMenuPrompt));
    Type(door, "");
  }
  EXPECT_EQ(door.WaitExit(), c.code);
  const std::string stored = c.where == Where::kChange ? voted : earlier;
  if (c.ending == Ending::kLetGo && c.where != Where::kMenu) {
    // The key typed while waiting was not taken for a vote.
    const std::vector<Vote> records = ParseVoterFile(dir.Read(second.VoterFile()).value_or(""));
    ASSERT_EQ(records.size(), c.where == Where::kChange ? 1u : 2u);
    EXPECT_EQ(records.back().choice, 1);
  } else {
    EXPECT_EQ(dir.Read(second.VoterFile()), stored);
    EXPECT_EQ(dir.Read(second.TallyFile()), TallyBytes({0, 1}));
  }
}

INSTANTIATE_TEST_SUITE_P(Waits, BoothLockWait,
                         ::testing::Values(WaitCase{"AtTheMenu", Where::kMenu, Ending::kLetGo, 0},
                                           WaitCase{"AtTheMenuF5", Where::kMenu, Ending::kSysopF5, 4},
                                           WaitCase{"AtTheMenuHangUp", Where::kMenu, Ending::kHangUp, 3},
                                           WaitCase{"AtAVisit", Where::kVisit, Ending::kLetGo, 0},
                                           WaitCase{"AtAVisitF5", Where::kVisit, Ending::kSysopF5, 4},
                                           WaitCase{"AtAVisitHangUp", Where::kVisit, Ending::kHangUp, 3},
                                           WaitCase{"AtAChange", Where::kChange, Ending::kLetGo, 0},
                                           WaitCase{"AtAChangeF5", Where::kChange, Ending::kSysopF5, 4},
                                           WaitCase{"AtAChangeHangUp", Where::kChange, Ending::kHangUp, 3}),
                         [](const auto& test) { return std::string(test.param.label); });

// A grant of 1 minute: the caller waiting at the menu is put out at the time
// limit, as at a single poll's lock wait.
TEST(SlowBoothLockWait, TimeLimitEndsTheWaitAtTheMenu) {
  ScratchDir dir;
  const PollSetup first = BoothPoll("first", "Best door game?", {"Yes", "No"});
  const PollSetup second = BoothPoll("second", "Shall we add a chat room?", {"Yes", "No"});
  dir.WriteLines("first.cfg", first.ConfigLines());
  dir.WriteLines("second.cfg", second.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", kWaitingCaller, "Springfield, USA", false, 1));
  OtherNodesLock lock(dir.PathOf("second.lck"));
  ASSERT_TRUE(lock.Held());

  const auto started = Clock::now();
  DoorProcess door(dir, {.args = {"first.cfg", "second.cfg"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller(kWaitLine));
  EXPECT_EQ(door.WaitExit(Milliseconds(90000)), 1);
  const auto waited = Clock::now() - started;
  EXPECT_GE(waited, Milliseconds(55000));
  EXPECT_LE(waited, Milliseconds(70000));
  EXPECT_TRUE(door.caller().Received().ends_with("You're outta time for today!"))
      << Printable(door.caller().Received());
  EXPECT_EQ(door.caller().Received().find(kMenuPrompt), std::string::npos);
}

}  // namespace
}  // namespace pollwick::process_testing
