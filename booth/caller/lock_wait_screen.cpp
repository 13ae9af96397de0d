// The wait is spent in the kernel's lock wait, in slices: the lock is taken
// the moment its holder lets go, and between slices the call is looked at
// (signals, hang-up, time limit, F5, the notice). The wait never spins.
#include "booth/caller/lock_wait_screen.h"

#include <algorithm>
#include <string>

#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/key_input.h"
#include "door/session/output.h"

namespace pollwick {

namespace {

// The longest slice: a hang-up, F5 or a signal is seen within it.
constexpr std::int64_t kLockSliceMs = 250;

}  // namespace

CallerLockWait::CallerLockWait(Door& door) : door_(door) {}

void CallerLockWait::LookAtTheCall() {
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
  // Ends the run on a signal, a hang-up, the time limit or F5.
  PollDiscardingKeys(door_);
}

bool CallerLockWait::WaitForLock(const PlatformFile& file) {
  for (;;) {
    LookAtTheCall();
    std::int64_t slice = kLockSliceMs;
    if (!told_) {
      const std::int64_t until_notice = started_ms_ + kLockWaitNoticeMs - door_.platform.SystemClock().SteadyMs();
      slice = std::clamp<std::int64_t>(until_notice, 1, kLockSliceMs);
    }
    if (door_.platform.WaitForFileLock(file, static_cast<int>(slice))) break;
  }
  // What was typed in the last moment of the wait goes too.
  PollDiscardingKeys(door_);
  return true;
}

void CallerLockWait::NoteForSysop(const std::string& text) { door_.platform.NoteForSysop(text); }

}  // namespace pollwick
