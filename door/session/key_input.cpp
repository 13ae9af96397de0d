// Key input with the sysop's F5 key, the carrier test and the time limits.
#include "door/session/key_input.h"

#include <algorithm>
#include <utility>

#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/exit_door.h"
#include "door/session/key_names.h"
#include "door/session/output.h"
#include "door/session/session_time.h"

namespace pollwick {

std::string PollKeys(Door& door) {
  EndOnSignal(door);
  Keyboard& keyboard = door.platform.LocalKeyboard();
  // Keys are stamped when they are read, not when a wait takes them from the queue.
  if (keyboard.KeyWaiting()) {
    door.caller.LastActivity = SecondsOfDay(door);
  } else if (door.line.BytesWaiting() > 0) {
    door.caller.LastActivity = SecondsOfDay(door);
  }

  // Local keys join the queue first; F5 among them ends the run before any is taken.
  while (keyboard.KeyWaiting()) {
    std::string key = keyboard.ReadKey();
    if (key == kLocalF5Key) ExitDoor(door, exit_code::kSysopKick);
    door.line.QueueKey(std::move(key));
  }

  if (door.line.IsOpen()) {
    if (!door.line.CarrierPresent()) CarrierLost(door);
    door.line.TakeInKeys(door.platform.SystemClock().SteadyMs());
  }

  CheckSessionTime(door);
  return door.line.NextKey();
}

std::string WaitForKeys(Door& door) {
  for (;;) {
    std::string keys = PollKeys(door);
    if (!keys.empty()) return keys;
    door.line.WaitForInput(door.platform);
  }
}

void FlushInput(Door& door) {
  Keyboard& keyboard = door.platform.LocalKeyboard();
  while (keyboard.KeyWaiting()) keyboard.ReadKey();
  door.line.FlushKeys(door.platform.SystemClock().SteadyMs());
}

bool IsEnterKey(std::string_view key) { return key == kEnterKey; }

void WaitAnyKey(Door& door, std::string_view prompt) {
  PrintText(door, false, prompt);
  const Console& console = door.console();
  const SavedColor color = CurrentColor(console);
  if (!door.settings.KeepTypeAhead) FlushInput(door);
  WaitForKeys(door);

  const std::size_t left_of_cursor = static_cast<std::size_t>(std::max(console.CursorColumn() - 1, 0));
  const std::size_t n = std::min(StripAnsi(prompt).size(), left_of_cursor);
  if (n != 0) {
    PrintText(door, false, std::string(n, '\b') + std::string(n, ' ') + std::string(n, '\b'));
  }
  PrintText(door, false, AnsiSavedColor(door.caller.AnsiEnabled, color));
}

}  // namespace pollwick
