// The booth's notes, held in order until the end of the run.
#include "booth/sysop_note.h"

#include <cstdio>
#include <vector>

namespace pollwick {

namespace {
std::vector<std::string>& HeldNotes() {
  static std::vector<std::string> notes;
  return notes;
}
}  // namespace

void NoteForSysop(const std::string& text) { HeldNotes().push_back(text); }

void ReleaseSysopNotes() {
  for (const std::string& note : HeldNotes()) std::fprintf(stderr, "pollwick: %s\n", note.c_str());
  HeldNotes().clear();
}

}  // namespace pollwick
