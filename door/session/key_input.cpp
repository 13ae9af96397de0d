// Key input with the sysop's F5 key, the carrier test and the time limits.
#include "door/session/key_input.h"

#include <algorithm>
#include <utility>

#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/exit_door.h"
#include "door/session/key_kind.h"
#include "door/session/key_names.h"
#include "door/session/output.h"
#include "door/session/session_time.h"

namespace pollwick {
namespace {

enum class KeysRead { kNone, kSome };

// Local keys join the queue first; F5 among them ends the run before any key
// is taken, and the keys typed behind it stay unread.
KeysRead TakeInLocalKeys(Door& door) {
  Keyboard& keyboard = door.platform.LocalKeyboard();
  KeysRead read = KeysRead::kNone;
  while (keyboard.KeyWaiting()) {
    std::string key = keyboard.ReadKey();
    if (key == kLocalF5Key) ExitDoor(door, exit_code::kSysopKick);
    door.keys.Add(std::move(key));
    read = KeysRead::kSome;
  }
  return read;
}

// The line is read once the queue is empty: while keys wait, new bytes wait
// in the receive buffer, which drops what does not fit, so a paste or a
// flood costs neither memory nor the call.
KeysRead TakeInCallerKeys(Door& door) {
  if (!door.line.IsOpen()) return KeysRead::kNone;
  if (!door.line.CarrierPresent()) CarrierLost(door);
  if (!door.keys.Empty()) return KeysRead::kNone;
  LineKeys read = door.line.ReadKeys(door.platform.SystemClock().KeyTimingMs());
  door.keys.Add(std::move(read.keys));
  return read.bytes_came ? KeysRead::kSome : KeysRead::kNone;
}

}  // namespace

std::string PollKeys(Door& door) {
  EndOnSignal(door);
  const KeysRead local = TakeInLocalKeys(door);
  const KeysRead caller = TakeInCallerKeys(door);
  // Keys count as activity when they are read, not when a wait takes them from the queue.
  if (local == KeysRead::kSome || caller == KeysRead::kSome) door.caller.LastActivity = SecondsOfDay(door);
  CheckSessionTime(door);
  return door.keys.Take();
}

void PollDiscardingKeys(Door& door) {
  EndOnSignal(door);
  // Each side's keys go as they come: the line is read only into an empty queue.
  TakeInLocalKeys(door);
  door.keys.Clear();
  TakeInCallerKeys(door);
  door.keys.Clear();
  door.caller.LastActivity = SecondsOfDay(door);
  CheckTimeLimit(door);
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
  door.keys.Clear();
  door.line.Flush(door.platform.SystemClock().KeyTimingMs());
}

bool IsEnterKey(std::string_view key) { return ClassifyKey(key) == KeyKind::kEnter; }

void WaitAnyKey(Door& door, std::string_view prompt) {
  PrintText(door, LineEnd::kNone, prompt);
  const Console& console = door.console();
  const SavedColor color = CurrentColor(console);
  if (!door.settings.KeepTypeAhead) FlushInput(door);
  WaitForKeys(door);

  const std::size_t left_of_cursor = static_cast<std::size_t>(std::max(console.CursorColumn() - 1, 0));
  const std::size_t n = std::min(StripAnsi(prompt).size(), left_of_cursor);
  if (n != 0) {
    PrintText(door, LineEnd::kNone, std::string(n, '\b') + std::string(n, ' ') + std::string(n, '\b'));
  }
  PrintText(door, LineEnd::kNone, AnsiSavedColor(door.caller.AnsiEnabled, color));
}

}  // namespace pollwick
