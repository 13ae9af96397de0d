// Linked into a test build of the door only: with POLLWICK_CRASH_AT=k in the
// environment, the k-th call that changes a file kills the process with
// SIGKILL just before it, as a crash or a power cut would end it there. With
// POLLWICK_STOP_BEFORE_JOURNAL=1 the process stops itself (SIGSTOP) just before
// it writes a vote's journal, so that it holds the poll's lock, as a node that
// hangs half-way through a vote would.
#include <csignal>
#include <cstdlib>

#include "platform/files/file_change_hook.h"

namespace {

long g_crash_at = 0;
long g_changes = 0;

void CountChange() {
  if (++g_changes == g_crash_at) std::raise(SIGKILL);
}

class StopBeforeJournal : public pollwick::FileChangeObserver {
 public:
  int BeforeFileChange(const pollwick::FileChange& change) override {
    if (change.kind == pollwick::FileChangeKind::kCreateEmpty && change.path.ends_with(".jnl")) std::raise(SIGSTOP);
    return 0;
  }
};

StopBeforeJournal g_stopper;

const bool g_installed = [] {
  if (const char* value = std::getenv("POLLWICK_CRASH_AT")) {
    g_crash_at = std::strtol(value, nullptr, 10);
    if (g_crash_at > 0) pollwick::SetFileChangeHook(CountChange);
  }
  if (std::getenv("POLLWICK_STOP_BEFORE_JOURNAL") != nullptr) pollwick::SetFileChangeObserver(&g_stopper);
  return true;
}();

}  // namespace
