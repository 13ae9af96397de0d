// The change-vote question; keys typed before it was shown do not answer it.
#include "booth/caller/change_question.h"

#include <string>

#include "door/ansi/ansi_builders.h"
#include "door/session/door.h"
#include "door/session/key_input.h"
#include "door/session/output.h"

namespace pollwick {

bool AskToChangeVote(Door& door) {
  PrintText(door, LineEnd::kNone, AnsiReset(door.caller.AnsiEnabled) + kChangeVoteQuestion);
  if (!door.settings.KeepTypeAhead) FlushInput(door);
  for (;;) {
    const std::string key = WaitForKeys(door);
    if (key == "Y" || key == "y") return true;
    if (key == "N" || key == "n" || IsEnterKey(key)) return false;
  }
}

}  // namespace pollwick
