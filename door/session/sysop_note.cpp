// The notes wait until the end: written while the door draws the sysop's
// screen, they would land in the middle of it.
#include "door/session/sysop_note.h"

#include <utility>

namespace pollwick {

namespace {
std::vector<std::string>& Notes() {
  static std::vector<std::string> notes;
  return notes;
}
}  // namespace

void NoteForSysop(std::string_view line) { Notes().emplace_back(line); }

std::vector<std::string> TakeSysopNotes() { return std::exchange(Notes(), {}); }

}  // namespace pollwick
