// The rollback comes after the lock: a journal is read, rolled back and
// removed only by the run that holds the lock, so no two nodes undo one vote.
#include "booth/store/poll_lock.h"

#include "booth/store/poll_file_names.h"
#include "booth/store/vote_journal.h"
#include "platform/files/files.h"

namespace pollwick {

PollLock::PollLock(const std::string& base_name, PlatformFile::LockWait wait)
    : file_("lock file", ResolvePath(LockFileName(base_name)), PlatformFile::Mode::kReadWriteCreating) {
  held_ = file_.LockExclusive(wait);
  if (held_) Recover(base_name);
}

PollLock::~PollLock() { ForgetFoundPaths(); }

PollLock::PollLock(const std::string& base_name, LockWaiter& waiter)
    : file_("lock file", ResolvePath(LockFileName(base_name)), PlatformFile::Mode::kReadWriteCreating) {
  bool waited = false;
  for (; !file_.TryLockExclusive(); waited = true) waiter.BetweenAttempts();
  if (waited) waiter.AfterWait();
  held_ = true;
  Recover(base_name);
}

// Another node may have made, renamed or removed the poll's files before the
// lock was ours: their names are looked at again.
void PollLock::Recover(const std::string& base_name) {
  ForgetFoundPaths();
  RecoverFromVoteJournal(base_name);
}

}  // namespace pollwick
