// A note for the sysop: one line, "pollwick: " and the text, on standard
// error. The run goes on.
#pragma once

#include <cstdio>
#include <string>

namespace pollwick {

inline void NoteForSysop(const std::string& text) {
  std::fprintf(stderr, "pollwick: %s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace pollwick
