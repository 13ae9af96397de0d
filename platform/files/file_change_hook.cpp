// The observer behind BeforeFileChange; none unless a test build sets one.
#include "platform/files/file_change_hook.h"

namespace pollwick {

namespace {
FileChangeObserver* g_observer = nullptr;
}  // namespace

void SetFileChangeObserver(FileChangeObserver* observer) { g_observer = observer; }

int BeforeFileChange(const FileChange& change) {
  return g_observer == nullptr ? 0 : g_observer->BeforeFileChange(change);
}

}  // namespace pollwick
