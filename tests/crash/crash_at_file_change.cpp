// Linked into a test build of the door only: with POLLWICK_CRASH_AT=k in the
// environment, the k-th call that changes a file kills the process with
// SIGKILL just before it, as a crash or a power cut would end it there.
#include <csignal>
#include <cstdlib>

#include "platform/files/file_change_hook.h"

namespace {

long g_crash_at = 0;
long g_changes = 0;

void CountChange() {
  if (++g_changes == g_crash_at) std::raise(SIGKILL);
}

const bool g_installed = [] {
  if (const char* value = std::getenv("POLLWICK_CRASH_AT")) {
    g_crash_at = std::strtol(value, nullptr, 10);
    if (g_crash_at > 0) pollwick::SetFileChangeHook(CountChange);
  }
  return true;
}();

}  // namespace
