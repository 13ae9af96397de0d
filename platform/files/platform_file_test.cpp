#include "platform/files/platform_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "tests/support/lock_holder.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

using test_support::LockHolder;

void Ignore(int) {}

// The kernel's lock wait gives up after its time even when the door was
// started with the timer's signal blocked, and leaves that signal's mask and
// handler as they were; when the holder lets go during a wait, the lock is
// taken.
TEST(PlatformFileLock, KernelWaitEndsInTimeAndLeavesTheSignalAsItWas) {
  const test_support::ScratchDir dir;
  const std::string path = dir.PathOf("poll.lck");
  LockHolder other(path);
  const PlatformFile file("lock file", path, PlatformFile::Mode::kReadWriteCreating);

  struct sigaction before {};
  before.sa_handler = Ignore;
  sigemptyset(&before.sa_mask);
  sigaction(SIGALRM, &before, nullptr);
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  sigset_t saved;
  pthread_sigmask(SIG_BLOCK, &alarm, &saved);

  EXPECT_FALSE(file.LockExclusiveWithin(20));
  EXPECT_FALSE(file.TryLockExclusive());
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  EXPECT_TRUE(sigismember(&now, SIGALRM));
  struct sigaction after {};
  sigaction(SIGALRM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, &Ignore);

  other.LetGo();
  EXPECT_TRUE(file.LockExclusiveWithin(60000));
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  signal(SIGALRM, SIG_DFL);
}

}  // namespace
}  // namespace pollwick
