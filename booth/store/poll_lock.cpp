// The rollback comes after the lock: a journal is read, rolled back and
// removed only by the run that holds the lock, so no two nodes undo one vote.
#include "booth/store/poll_lock.h"

#include "booth/store/poll_file_names.h"
#include "booth/store/vote_journal.h"
#include "platform/files/files.h"
#include "platform/os/sysop_channel.h"

namespace pollwick {

namespace {

// The lock file, which nobody but the door's user (and group, where nodes
// share one) may open: a read lock of anybody else's would hold every node.
PlatformFile OpenLockFile(const std::string& base_name) {
  return PlatformFile("lock file", ResolvePath(LockFileName(base_name)), PlatformFile::LockFile::kWithheldFromOthers,
                      [](const std::string& note) { TellSysop(note); });
}

}  // namespace

PollLock::PollLock(const std::string& base_name, PlatformFile::LockWait wait) : file_(OpenLockFile(base_name)) {
  held_ = file_.LockExclusive(wait);
  if (held_) Recover(base_name);
}

PollLock::PollLock(const std::string& base_name, LockWaiter& waiter) : file_(OpenLockFile(base_name)) {
  bool waited = false;
  for (; !file_.TryLockExclusive(); waited = true) waiter.BetweenAttempts();
  if (waited) waiter.AfterWait();
  held_ = true;
  Recover(base_name);
}

void PollLock::Recover(const std::string& base_name) { RecoverFromVoteJournal(base_name); }

}  // namespace pollwick
