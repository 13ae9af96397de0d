/*
 * Holds a poll's lock from outside and makes a caller wait for it on a simulated door. The
 * platform's on_wait hook stands in for passing time: at each wait it moves the clock on and may
 * also type keys, free the lock, raise a signal or hang up. One test lets the wait succeed and
 * checks the notice and the dropped keys. The other runs once for each Ending, keeps the lock held
 * throughout, and checks the exit code and the poll's files.
 */
#include "booth/caller/lock_wait_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "booth/store/vote_store.h"
#include "door/session/key_input.h"
#include "tests/support/lock_holder.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::LockHolder;
using test_support::ReadFile;
using test_support::SimDoorTest;

class CallerLockWaitTest : public SimDoorTest {
 protected:
  CallerLockWaitTest() {
    // The 400-second wait outlasts these 300 idle seconds yet stays within the 60 minutes, so the
    // time limit cannot end it.
    door.settings.IdleTimeoutSeconds = 300;
    GrantMinutes(60);
  }
  SimCommChannel& caller = MakeRemote();
};

// The node holding the lock lets go after 400 seconds, longer than the idle
// limit: the caller has been told once, after 2 seconds, and nothing typed
// meanwhile reaches the next prompt.
TEST_F(CallerLockWaitTest, CallerIsToldAfterTwoSecondsAndKeysTypedMeanwhileAreDropped) {
  const struct {
    const char* label;
    bool ansi;
    std::string notice;
  } cases[] = {
      {"Plain", false, "\r\nAnother node is recording a vote; please wait.\r\n"},
      {"Ansi", true, "\x1b[0m\x1b[19;1HAnother node is recording a vote; please wait."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string base = c.label;
    LockHolder held(base + ".lck");
    door.caller.AnsiEnabled = c.ansi;
    const std::size_t sent_before = caller.Received().size();
    int waits = 0;
    std::string sent_at_one_second;
    platform.on_wait = [&] {
      ++waits;
      // Taken before this wait's own Advance, so one second has passed: 1000 ms, short of the
      // notice's 2000.
      if (waits == 2) sent_at_one_second = caller.Received().substr(sent_before);
      platform.keyboard().Press("k");
      caller.Send("1\r");
      platform.clock().Advance(1);
      if (waits == 400) held.Release();
    };
    // A new object for each case: told_ is never reset, so a used one would stay silent.
    CallerLockWait wait(door);
    {
      const PollLock lock(base, wait);
      EXPECT_TRUE(lock.Held());
    }
    EXPECT_GE(waits, 400);
    EXPECT_EQ(sent_at_one_second, "");
    EXPECT_EQ(caller.Received().substr(sent_before), c.notice);
    platform.on_wait = nullptr;
    // The last keys arrive in the same wait that frees the lock, so only the discard after the
    // loop in WaitForLock can drop them.
    EXPECT_EQ(PollKeys(door), "");
  }
}

// While waiting the call's other endings still come; nothing of the vote is
// stored.
struct Ending {
  const char* label;
  int minutes;
  int signal;
  bool hang_up;
  int code;
  const char* shown;  // the last the caller gets
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.label; }

class LockWaitEnding : public CallerLockWaitTest, public testing::WithParamInterface<Ending> {};

TEST_P(LockWaitEnding, EndsTheWaitWithNothingStored) {
  const Ending& ending = GetParam();
  const LockHolder held("poll.lck");
  // At one second a wait, the TimeLimit row's single minute runs out after about 60 waits.
  GrantMinutes(ending.minutes);
  platform.on_wait = [&] {
    platform.clock().Advance(1);
    if (ending.signal != 0) platform.RaiseSignal(ending.signal);
    if (ending.hang_up) caller.HangUp();
  };
  CallerLockWait wait(door);
  EXPECT_EQ(ExitCodeOf([&] { RecordVote(wait, "poll", "Sysop", "12-21-1998", 1, 2); }), ending.code);
  EXPECT_TRUE(caller.Received().ends_with(ending.shown)) << caller.Received();
  EXPECT_FALSE(std::filesystem::exists("poll.tab"));
  EXPECT_EQ(ReadFile("poll.log"), "");
  EXPECT_FALSE(std::filesystem::exists("poll.jnl"));
}

INSTANTIATE_TEST_SUITE_P(Endings, LockWaitEnding,
                         testing::Values(Ending{"TimeLimit", 1, 0, false, 1, "You're outta time for today!"},
                                         Ending{"Signal", 60, SIGTERM, false, 128 + SIGTERM, ""},
                                         Ending{"HangUp", 60, 0, true, 3, ""}),
                         [](const testing::TestParamInfo<Ending>& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace pollwick
