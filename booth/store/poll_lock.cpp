// The rollback comes after the lock: a journal is read, rolled back and
// removed only by the run that holds the lock, so no two nodes undo one vote.
#include "booth/store/poll_lock.h"

#include <utility>

#include "booth/store/poll_file_names.h"
#include "booth/store/vote_journal.h"
#include "platform/files/files.h"

namespace pollwick {

LockWaitUntilSignal::LockWaitUntilSignal(std::function<void(const std::string&)> note) : note_(std::move(note)) {}

bool LockWaitUntilSignal::WaitForLock(const PlatformFile& file) {
  return file.LockExclusive(PlatformFile::LockWait::kUntilSignal);
}

void LockWaitUntilSignal::NoteForSysop(const std::string& text) {
  if (note_) note_(text);
}

PollLock::~PollLock() { ForgetFoundPaths(); }

namespace {

// The lock file, which nobody but the door's user (and group, where nodes
// share one) may open: a read lock of anybody else's would hold every node.
PlatformFile OpenLockFile(const std::string& base_name, LockWaiter& waiter) {
  return PlatformFile("lock file", ResolvePath(LockFileName(base_name)), PlatformFile::LockFile::kWithheldFromOthers,
                      [&waiter](const std::string& note) { waiter.NoteForSysop(note); });
}

}  // namespace

PollLock::PollLock(const std::string& base_name, LockWaiter& waiter) : file_(OpenLockFile(base_name, waiter)) {
  held_ = file_.TryLockExclusive() || waiter.WaitForLock(file_);
  if (!held_) return;
  // Another node may have made, renamed or removed the poll's files before
  // the lock was ours: their names are looked at again.
  ForgetFoundPaths();
  const JournalRecovery recovery = RecoverFromVoteJournal(base_name);
  if (!recovery.note.empty()) waiter.NoteForSysop(recovery.note);
}

}  // namespace pollwick
