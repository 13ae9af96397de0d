// Another process holding a file's write lock, as another node holds a
// poll's lock: a child takes it and keeps it until it is told to let go (or
// the holder is destroyed).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace pollwick::test_support {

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
    if (::read(ready_[0], &result, 1) != 1 || result != 'y') ADD_FAILURE() << "the other process took no lock";
  }
  ~LockHolder() {
    Release();
    for (const int fd : {ready_[0], ready_[1], release_[0], release_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Tells the other process to let go, without waiting for it to.
  void LetGo() {
    if (pid_ > 0 && !told_) static_cast<void>(::write(release_[1], "x", 1));
    told_ = true;
  }

  // Returns once the other process is gone, and its lock with it.
  void Release() {
    if (pid_ <= 0) return;
    LetGo();
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool told_ = false;
};

}  // namespace pollwick::test_support
