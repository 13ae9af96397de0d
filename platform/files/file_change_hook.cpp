// The observer behind BeforeFileChange; none unless a test build sets one.
#include "platform/files/file_change_hook.h"

#include "platform/files/found_paths.h"

namespace pollwick {

namespace {

FileChangeObserver* g_observer = nullptr;

// Adapts a bare function to the observer interface: the change's details are dropped and the
// answer is 0.
class HookCaller : public FileChangeObserver {
 public:
  int BeforeFileChange(const FileChange&) override {
    hook_();
    return 0;
  }
  void set_hook(FileChangeHook hook) { hook_ = hook; }

 private:
  FileChangeHook hook_ = nullptr;
};

HookCaller g_hook_caller;

}  // namespace

void SetFileChangeObserver(FileChangeObserver* observer) { g_observer = observer; }

void SetFileChangeHook(FileChangeHook hook) {
  g_hook_caller.set_hook(hook);
  // Installed only with a hook, so hook_ is not null when called; a null hook also removes an
  // observer set directly.
  SetFileChangeObserver(hook == nullptr ? nullptr : &g_hook_caller);
}

int BeforeFileChange(const FileChange& change) {
  // A name may find another file once a name is made, renamed or removed.
  switch (change.kind) {
    case FileChangeKind::kCreate:
    case FileChangeKind::kCreateEmpty:
    case FileChangeKind::kCreateTemporary:
    case FileChangeKind::kRename:
    case FileChangeKind::kDelete:
      ForgetFoundPaths();
      break;
    default:
      break;
  }
  return g_observer == nullptr ? 0 : g_observer->BeforeFileChange(change);
}

}  // namespace pollwick
