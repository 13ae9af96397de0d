// One write per line, so lines of nodes sharing a log never interleave.
#include "platform/os/sysop_note.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace pollwick {

void NoteForSysop(std::string_view text) {
  const std::string line = "pollwick: " + std::string(text) + "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      return;  // nowhere to tell it
    }
  }
}

}  // namespace pollwick
