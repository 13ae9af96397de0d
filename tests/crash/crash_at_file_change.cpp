// Linked into a test build of the door only: with POLLWICK_CRASH_AT=k in the
// environment, the k-th call that changes a file kills the process with
// SIGKILL just before it, as a crash or a power cut would end it there.
#include <csignal>
#include <cstdlib>

#include "platform/files/file_change_hook.h"

namespace {

class KillAtChange : public pollwick::FileChangeObserver {
 public:
  explicit KillAtChange(long crash_at) : crash_at_(crash_at) {}
  int BeforeFileChange(const pollwick::FileChange&) override {
    if (++changes_ == crash_at_) std::raise(SIGKILL);
    return 0;
  }

 private:
  long crash_at_;
  long changes_ = 0;
};

const bool g_installed = [] {
  if (const char* value = std::getenv("POLLWICK_CRASH_AT")) {
    const long crash_at = std::strtol(value, nullptr, 10);
    static KillAtChange observer(crash_at);
    if (crash_at > 0) pollwick::SetFileChangeObserver(&observer);
  }
  return true;
}();

}  // namespace
