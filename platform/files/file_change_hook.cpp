// The hook behind BeforeFileChange; empty unless a test build sets one.
#include "platform/files/file_change_hook.h"

namespace pollwick {

namespace {
FileChangeHook g_hook = nullptr;
}  // namespace

void SetFileChangeHook(FileChangeHook hook) { g_hook = hook; }

void BeforeFileChange() {
  if (g_hook != nullptr) g_hook();
}

}  // namespace pollwick
