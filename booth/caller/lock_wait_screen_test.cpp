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
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

using test_support::ReadFile;
using test_support::SimDoorTest;

// Another node holding the poll's lock: a child process takes it and keeps
// it until it is told to let go (or the test ends).
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    if (::pipe(ready_) != 0 || ::pipe(release_) != 0) ADD_FAILURE() << "pipe";
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      const char result = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
      static_cast<void>(::write(ready_[1], &result, 1));
      char byte = 0;
      static_cast<void>(::read(release_[0], &byte, 1));
      ::_exit(0);
    }
    char result = 0;
    if (::read(ready_[0], &result, 1) != 1 || result != 'y') ADD_FAILURE() << "the child did not take the lock";
  }
  ~LockHolder() {
    Release();
    for (const int fd : {ready_[0], ready_[1], release_[0], release_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Returns once the child is gone, and its lock with it.
  void Release() {
    if (pid_ <= 0) return;
    static_cast<void>(::write(release_[1], "x", 1));
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
};

class CallerLockWaitTest : public SimDoorTest {
 protected:
  CallerLockWaitTest() {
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
      if (waits == 2) sent_at_one_second = caller.Received().substr(sent_before);
      platform.keyboard().Press("k");
      caller.Send("1\r");
      platform.clock().Advance(1);
      if (waits == 400) held.Release();
    };
    CallerLockWait wait(door);
    {
      const PollLock lock(base, wait);
      EXPECT_TRUE(lock.Held());
    }
    EXPECT_GE(waits, 400);
    EXPECT_EQ(sent_at_one_second, "");
    EXPECT_EQ(caller.Received().substr(sent_before), c.notice);
    platform.on_wait = nullptr;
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
