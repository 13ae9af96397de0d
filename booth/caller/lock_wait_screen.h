// The wait for the poll's lock while a caller is on line: another node may be
// recording a vote, or may have stalled while holding the lock. The call goes
// on meanwhile: the caller hears why nothing happens, the time limit, a
// hang-up, a signal and the sysop's F5 still end the call, and keys typed
// meanwhile go nowhere. Every wait for a poll's lock in a run with a caller
// is this one.
#pragma once

#include <cstdint>
#include <string>

#include "booth/store/poll_lock.h"

namespace pollwick {

struct Door;

// After this long the caller is told what the door waits for.
inline constexpr std::int64_t kLockWaitNoticeMs = 2000;
inline constexpr const char* kLockWaitNotice = "Another node is recording a vote; please wait.";

class CallerLockWait final : public LockWaiter {
 public:
  explicit CallerLockWait(Door& door);
  bool WaitForLock(const PlatformFile& file) override;
  void NoteForSysop(const std::string& text) override;

 private:
  void LookAtTheCall();

  Door& door_;
  std::int64_t started_ms_ = -1;
  bool told_ = false;
};

}  // namespace pollwick
