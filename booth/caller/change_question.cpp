// The change-vote question; keys typed before it was shown do not answer it.
#include "booth/caller/change_question.h"

#include <string>

#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/key_input.h"
#include "door/session/key_kind.h"
#include "door/session/output.h"

namespace pollwick {

bool AskToChangeVote(Door& door) {
  PrintText(door, LineEnd::kNone, AnsiReset(door.caller.AnsiEnabled) + kChangeVoteQuestion);
  if (!door.settings.KeepTypeAhead) FlushInput(door);
  for (;;) {
    const std::string key = WaitForKeys(door);
    const KeyKind kind = ClassifyKey(key);
    if (kind == KeyKind::kEnter) return false;
    if (kind != KeyKind::kPrintable) continue;
    if (key == "Y" || key == "y") return true;
    if (key == "N" || key == "n") return false;
  }
}

}  // namespace pollwick
