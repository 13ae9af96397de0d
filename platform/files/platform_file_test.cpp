#include "platform/files/platform_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

// Another process holding the file's lock until it is told to let go.
class OtherHolder {
 public:
  explicit OtherHolder(const std::string& path) {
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
    if (::read(ready_[0], &result, 1) != 1 || result != 'y') ADD_FAILURE() << "the other process has no lock";
  }
  ~OtherHolder() {
    LetGo();
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    for (const int fd : {ready_[0], ready_[1], release_[0], release_[1]}) ::close(fd);
  }
  OtherHolder(const OtherHolder&) = delete;
  OtherHolder& operator=(const OtherHolder&) = delete;

  // Tells the other process to let go, without waiting for it to.
  void LetGo() {
    if (pid_ > 0 && !told_) static_cast<void>(::write(release_[1], "x", 1));
    told_ = true;
  }

 private:
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool told_ = false;
};

void Ignore(int) {}

// The kernel's lock wait gives up after its time even when the door was
// started with the timer's signal blocked, and leaves that signal's mask and
// handler as they were; when the holder lets go during a wait, the lock is
// taken.
TEST(PlatformFileLock, KernelWaitEndsInTimeAndLeavesTheSignalAsItWas) {
  const test_support::ScratchDir dir;
  const std::string path = dir.PathOf("poll.lck");
  OtherHolder other(path);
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
