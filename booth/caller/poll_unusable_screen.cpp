// The screen of a poll that cannot be used.
#include "booth/caller/poll_unusable_screen.h"

#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/door_exit.h"
#include "door/session/output.h"

namespace pollwick {

namespace {
constexpr int kPauseSeconds = 2;
}  // namespace

void EndWithPollUnusable(Door& door, const DoorFailure& failure) {
  const std::string line = failure.what();
  try {
    const std::string crlf(CrLf);
    const Taken taken =
        PrintTextWithoutWaiting(door, AnsiReset(door.caller.AnsiEnabled) + crlf + kPollUnusableMessage + crlf);
    door.platform.Flush();
    if (taken == Taken::kWhole) door.platform.SystemClock().PauseSeconds(kPauseSeconds);
  } catch (DoorExit& exit) {
    // The exit is caught by non-const reference, so the bare rethrow carries this note out in the
    // same object.
    exit.sysop_note = line;
    throw;
  } catch (const DoorFailure& later) {
    throw PollUnusable(line + "; then " + later.what());
  }
  // Thrown after the try block because PollUnusable is itself a DoorFailure: inside, the handler
  // above would catch it and double the line, as "X; then X".
  throw PollUnusable(line);
}

}  // namespace pollwick
