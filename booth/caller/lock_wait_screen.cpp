// Each attempt at the lock is followed by one of the door's own short waits,
// which wake for the caller's bytes, the local keyboard and signals: the
// wait never spins.
#include "booth/caller/lock_wait_screen.h"

#include <string>

#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/key_input.h"
#include "door/session/output.h"

namespace pollwick {

CallerLockWait::CallerLockWait(Door& door) : door_(door) {}

void CallerLockWait::BetweenAttempts() {
  const std::int64_t now = door_.platform.SystemClock().SteadyMs();
  if (started_ms_ < 0) started_ms_ = now;
  if (!told_ && now - started_ms_ >= kLockWaitNoticeMs) {
    const bool ansi = door_.caller.AnsiEnabled;
    if (ansi) {
      PrintText(door_, LineEnd::kNone, AnsiReset(ansi) + AnsiLocate(ansi, 19, 1) + kLockWaitNotice);
    } else {
      PrintText(door_, LineEnd::kNone, std::string(CrLf) + kLockWaitNotice + std::string(CrLf));
    }
    told_ = true;
  }
  PollDiscardingKeys(door_);
  door_.line.WaitForInput(door_.platform);
}

void CallerLockWait::AfterWait() { PollDiscardingKeys(door_); }

}  // namespace pollwick
