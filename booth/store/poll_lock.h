// The poll's exclusive lock, which every read and write of the poll's files
// holds: while it is held no other node is half-way through a vote, and a vote
// a dead run left half-recorded has been rolled back, so the files show every
// vote whole or not at all.
#pragma once

#include <functional>
#include <string>

#include "platform/files/platform_file.h"

namespace pollwick {

// How a run spends the wait while another node holds the poll's lock, and
// where the words go that the poll's files give under it. Every store call
// that takes the lock is given one: a run with a caller on line keeps the
// call going (its limits, its keys) through the caller's wait.
class LockWaiter {
 public:
  // Waits until this process holds file's exclusive lock, which another
  // process held a moment ago. False when the wait was given up on an ending
  // signal; it may instead end the run by throwing.
  virtual bool WaitForLock(const PlatformFile& file) = 0;
  // A line for the sysop about what the poll's files showed.
  virtual void NoteForSysop(const std::string& text) = 0;

 protected:
  ~LockWaiter() = default;
};

// The wait of a run without a caller (rebuilding the reports, tests): in the
// kernel until the lock is let go or an ending signal comes. Notes go to
// note, or nowhere without one.
class LockWaitUntilSignal final : public LockWaiter {
 public:
  explicit LockWaitUntilSignal(std::function<void(const std::string&)> note = {});
  bool WaitForLock(const PlatformFile& file) override;
  void NoteForSysop(const std::string& text) override;

 private:
  std::function<void(const std::string&)> note_;
};

class PollLock {
 public:
  // Opens (creating) BaseName + ".lck", takes its lock, after a wait with
  // waiter when another node holds it, and rolls back the journal a dead run
  // left (a journal read as another kind than its kind byte says is told to
  // the waiter's note). When the waiter gives up, nothing is locked or rolled
  // back and Held() is false. A file error is a DoorFailure naming the file;
  // a journal of no kind this door knows, an UnknownJournalFault.
  PollLock(const std::string& base_name, LockWaiter& waiter);
  // Lets the lock go; the poll's names are looked at again after it.
  ~PollLock();
  PollLock(const PollLock&) = delete;
  PollLock& operator=(const PollLock&) = delete;

  bool Held() const { return held_; }

 private:
  // A file of its own: a record lock is dropped when any descriptor of its
  // file is closed, and the voter and tally files are opened and closed while
  // it is held. Closing it releases the lock.
  PlatformFile file_;
  bool held_ = false;
};

}  // namespace pollwick
