// The poll's exclusive lock, which every read and write of the poll's files
// holds: while it is held no other node is half-way through a vote, and a vote
// a dead run left half-recorded has been rolled back, so the files show every
// vote whole or not at all.
#pragma once

#include <string>

#include "platform/files/platform_file.h"

namespace pollwick {

// How a run spends the wait while another node holds the poll's lock: a run
// with a caller on line keeps the call going (its limits, its keys) instead
// of blocking in the lock.
class LockWaiter {
 public:
  // Called after each attempt that found the lock held; returns after a short
  // wait for the next attempt. It may end the run by throwing.
  virtual void BetweenAttempts() = 0;
  // Called once the lock is held after a wait.
  virtual void AfterWait() = 0;

 protected:
  ~LockWaiter() = default;
};

class PollLock {
 public:
  // Opens (creating) BaseName + ".lck", waits for its lock and rolls back the
  // journal a dead run left. With kUntilSignal an ending signal gives the wait
  // up: nothing is locked or rolled back, and Held() is false. A file error is
  // a DoorFailure naming the file.
  PollLock(const std::string& base_name, PlatformFile::LockWait wait);
  // The same, with waiter called between attempts.
  PollLock(const std::string& base_name, LockWaiter& waiter);
  // Lets the lock go; the poll's names are looked at again after it.
  ~PollLock();
  PollLock(const PollLock&) = delete;
  PollLock& operator=(const PollLock&) = delete;

  bool Held() const { return held_; }

 private:
  void Recover(const std::string& base_name);

  // A file of its own: a record lock is dropped when any descriptor of its
  // file is closed, and the voter and tally files are opened and closed while
  // it is held. Closing it releases the lock.
  PlatformFile file_;
  bool held_ = false;
};

}  // namespace pollwick
