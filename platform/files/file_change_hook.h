// A seam for crash tests: every call that changes a file on disk (create,
// write, shorten, flush, rename, delete) is reported to BeforeFileChange
// first, with what it is about to do. The door installs no observer, and then
// the report costs one test of a pointer. A test build installs one to end the
// process at a chosen change, to log every change and work out what a power
// cut could leave on the disk, or to make a change fail as a full or failing
// disk would.
#pragma once

#include <cstdint>
#include <string_view>

namespace pollwick {

enum class FileChangeKind {
  kCreate,           // an open that creates path when it is missing
  kCreateEmpty,      // the same, and an existing file at path is emptied
  kCreateTemporary,  // a new file named after path with its "XXXXXX" replaced
  kCreateUnnamed,    // a file without a name in directory path, gone when closed
  kSetMode,          // path's permission bits
  kWrite,            // bytes at offset of path
  kTruncate,         // path cut to offset bytes
  kSync,             // path's data and length to the disk
  kRename,           // path takes the name new_path
  kDelete,           // the name path goes
  kSyncDirectory,    // the names in directory path to the disk
};

struct FileChange {
  FileChangeKind kind;
  std::string_view path;
  std::int64_t offset = 0;
  std::string_view bytes = {};
  std::string_view new_path = {};
};

class FileChangeObserver {
 public:
  // Called before the change is made. 0 lets it go ahead; an errno value
  // makes it fail with that error, as if the system had refused it. It may
  // also throw to end the operation there, as a crash would, except for a
  // clean-up that runs in a destructor (that change is then left undone).
  virtual int BeforeFileChange(const FileChange& change) = 0;

 protected:
  ~FileChangeObserver() = default;
};

// nullptr removes the observer. The observer is not owned.
void SetFileChangeObserver(FileChangeObserver* observer);
// For a test that needs only the instants, not the changes: an observer that
// calls hook before every change and lets it go ahead. nullptr removes it.
using FileChangeHook = void (*)();
void SetFileChangeHook(FileChangeHook hook);
// 0 when no observer is installed, else the observer's answer.
int BeforeFileChange(const FileChange& change);

}  // namespace pollwick
