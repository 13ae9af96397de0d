// A file opened for positioned reads and writes, closed on every way out. Its
// errors are DoorFailures that say what failed on which file ("cannot write
// tally file polls/x.tab: No space left on device").
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct stat;

namespace pollwick {

class TrustedTarget;

class PlatformFile {
 public:
  enum class Mode {
    kReadIfPresent,      // a missing file leaves the handle closed
    kReadCreating,       // a missing file is created empty
    kReadWriteCreating,  // a missing file is created empty
    kReadWrite,          // the file must exist
    kReplacing,          // write only, created or emptied
    kCreatingNew,        // write only; a file (or link) of that name already there is refused
  };

  enum class LockWait {
    kThroughSignals,  // a signal is noted and the wait goes on
    kUntilSignal,     // an ending signal (SIGHUP, SIGTERM, SIGINT) gives up
  };

  // what names the file in error reports ("voter file"). New files get
  // 0666 less the umask: nodes of one BBS may run as different users. The
  // path is followed under the trust rule (trusted_path.h): a link it
  // refuses, anything but a regular file there, or a file whose owner it
  // refuses (CheckFileOwner; one name only when opened for writing) is a
  // FileSafetyFault.
  PlatformFile(std::string what, std::string path, Mode mode);
  // The file name in a directory held open (TrustedTarget::Access::kDirectory)
  // that outlives the constructor; path names it in messages.
  PlatformFile(std::string what, const TrustedTarget& directory, const std::string& name, std::string path, Mode mode);
  // A lock file (kReadWriteCreating): nobody outside the door's user and
  // group may open it, as a read lock of anybody who can would hold every
  // node. A new one is made with LockFileMode; an existing one of the door's
  // user that others may open loses their bits, and note is told so.
  enum class LockFile { kWithheldFromOthers };
  PlatformFile(std::string what, std::string path, LockFile, const std::function<void(const std::string&)>& note);
  PlatformFile(std::string what, const TrustedTarget& directory, const std::string& name, std::string path, LockFile,
               const std::function<void(const std::string&)>& note);
  ~PlatformFile();
  PlatformFile(const PlatformFile&) = delete;
  PlatformFile& operator=(const PlatformFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  std::int64_t Size() const;
  // Up to size bytes from offset; fewer at the end of the file.
  std::string ReadAt(std::int64_t offset, std::size_t size) const;
  // The same into data, resized to what was read, so that a loop over a large
  // file reuses one buffer.
  void ReadInto(std::int64_t offset, std::size_t size, std::string& data) const;
  // The whole of data at offset, so a record is never left half-written by a
  // short write.
  void WriteAt(std::int64_t offset, std::string_view data) const;
  void Truncate(std::int64_t length) const;
  // Waits until the data is on the disk.
  void Sync() const;
  // Waits for the exclusive record lock on the whole file; it is released
  // when any descriptor of the file in this process is closed. False when
  // the wait gave up on a signal.
  bool LockExclusive(LockWait wait = LockWait::kThroughSignals) const;
  // One attempt at that lock, without waiting: false while another process
  // holds it, so that a caller can spend the wait its own way.
  bool TryLockExclusive() const;
  // Waits in the kernel for that lock for about most_ms, taking it the moment
  // its holder lets go: false when the time passed or a signal came first.
  bool LockExclusiveWithin(int most_ms) const;
  // A shared (read) lock, which only keeps an exclusive one off, so that a
  // vote being recorded is seen whole; the file need only be open for
  // reading. False when an ending signal gave the wait up.
  bool LockSharedUntilSignal() const;

 private:
  // Opens target; true when the open made the file.
  bool OpenTrusted(const TrustedTarget& target, Mode mode, mode_t new_file_mode);
  void OpenLock(const TrustedTarget& target, mode_t lock_mode, const std::function<void(const std::string&)>& note);
  [[noreturn]] void Fail(const std::string& action, int error) const;

  std::string what_;
  std::string path_;
  std::string target_;  // where the path leads, as the file seam names it
  int fd_ = -1;
};

// The sysop's note on a lock file of the door's user that others may open:
// the door takes their rights away.
std::string LockOpenToOthersNote(const std::string& what, const std::string& path);

// The mode a new lock file at path gets: 0600, or 0660 when its directory is
// one its group may write and that group is one of the door's user's (nodes
// of one group share the lock); never anything for others.
mode_t LockFileMode(const std::string& path);
// The same for a lock file in the directory described.
mode_t LockFileModeIn(const struct stat& directory);

}  // namespace pollwick
