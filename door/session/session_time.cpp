// The time accounting that keeps the caller within the granted minutes and the
// idle limit, and the two endings it leads to.
#include "door/session/session_time.h"

#include <algorithm>
#include <string>

#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/exit_door.h"
#include "door/session/send_text.h"
#include "door/session/status_line.h"
#include "door/text/line_end.h"
#include "platform/clock.h"

namespace pollwick {

namespace {

constexpr std::int32_t kSecondsPerDay = 86400;
// A caller whose count starts at 0 (granted one minute) keeps the line this long.
constexpr std::int32_t kOneMinuteGrantSeconds = 59;
// The time-limit and idle messages stay in view this long before the end.
constexpr int kEndingPauseSeconds = 2;

// Seconds from `from` to `to`, across midnight when `to` is earlier.
std::int32_t SecondsSince(std::int32_t from, std::int32_t to) {
  if (to > from) return to - from;
  if (to < from) return to - from + kSecondsPerDay;
  return 0;
}

// The caller is told as far as the line takes it at once and the log gets its
// entry. When the line took every byte, the words stay in view for the pause
// before the end; a line that stalled ends the run at once, so a caller who
// stops reading cannot hold the door past its limit. The words start on a
// line of their own in the normal colours, whatever the prompt they
// interrupt left behind.
[[noreturn]] void EndWithMessage(Door& door, const std::string& shown, const std::string& logged, int code) {
  const Taken taken =
      SendText(door, AnsiReset(door.caller.AnsiEnabled) + std::string(CrLf) + shown, {}, Sending::kWhatFitsNow);
  LogError(door, logged);
  door.platform.Flush();
  if (taken == Taken::kWhole) door.platform.SystemClock().PauseSeconds(kEndingPauseSeconds);
  ExitDoor(door, code);
}

void CheckTimeLimitAt(Door& door, std::int32_t now) {
  CallerInfo& caller = door.caller;
  const std::int32_t elapsed = SecondsSince(caller.EntryTime, now);
  const std::int32_t minutes = (caller.SecondsLeft - elapsed) / 60;
  if (caller.MinutesLeft > minutes) {
    // Held in 16 bits: a count that wrapped would hand the caller 32767 minutes.
    caller.MinutesLeft = static_cast<std::int16_t>(std::max<std::int32_t>(minutes, INT16_MIN));
    DrawStatusLine(door);
  }
  if (elapsed >= TimeLimitSeconds(caller)) TimeExpired(door);
}

}  // namespace

std::int32_t SecondsOfDay(Door& door) { return SecondsOfDayFromClockText(door.platform.SystemClock().TimeOfDay()); }

void CheckTimeLimit(Door& door) { CheckTimeLimitAt(door, SecondsOfDay(door)); }

std::int32_t TimeLimitSeconds(const CallerInfo& caller) {
  // SecondsLeft is the minutes left at entry times 60, and 59.
  const std::int32_t seconds = caller.SecondsLeft;
  if (seconds < kOneMinuteGrantSeconds) return 0;
  const std::int32_t minutes = (seconds - kOneMinuteGrantSeconds) / 60;
  return minutes == 0 ? kOneMinuteGrantSeconds : minutes * 60;
}

bool TimeIsUp(Door& door) {
  return SecondsSince(door.caller.EntryTime, SecondsOfDay(door)) >= TimeLimitSeconds(door.caller);
}

void CheckSessionTime(Door& door) {
  const std::int32_t now = SecondsOfDay(door);
  CheckTimeLimitAt(door, now);
  const CallerInfo& caller = door.caller;
  const std::int16_t limit = door.settings.IdleTimeoutSeconds;
  if (limit != 0 && now != caller.LastActivity) {
    const std::int32_t idle = SecondsSince(caller.LastActivity, now);
    if (idle >= limit) IdleTimeout(door);
  }
}

void TimeExpired(Door& door) {
  EndWithMessage(door, door.settings.OutOfTimeMessage, "time expired", exit_code::kTimeExpired);
}

void IdleTimeout(Door& door) {
  EndWithMessage(door, door.settings.AsleepMessage, "keyboard input timeout exceeded", exit_code::kIdleTimeout);
}

}  // namespace pollwick
