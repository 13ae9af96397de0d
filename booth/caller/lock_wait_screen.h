// The wait for the poll's lock while a caller is on line: another node may be
// recording a vote, or may have stalled while holding the lock. The call goes
// on meanwhile: the caller hears why nothing happens, the time limit and the
// sysop's F5 still end the call, and keys typed meanwhile go nowhere.
#pragma once

#include <cstdint>

#include "booth/store/poll_lock.h"

namespace pollwick {

struct Door;

// After this long the caller is told what the door waits for.
inline constexpr std::int64_t kLockWaitNoticeMs = 2000;
inline constexpr const char* kLockWaitNotice = "Another node is recording a vote; please wait.";

class CallerLockWait : public LockWaiter {
 public:
  explicit CallerLockWait(Door& door);
  void BetweenAttempts() override;
  // What was typed in the last moment of the wait goes too.
  void AfterWait() override;

 private:
  Door& door_;
  std::int64_t started_ms_ = -1;
  bool told_ = false;
};

}  // namespace pollwick
