// The descriptor behind a PlatformFile, with every call repeated after a signal.
#include "platform/files/platform_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/base/fatal_error.h"
#include "platform/files/file_change_hook.h"
#include "platform/files/trusted_path.h"
#include "platform/os/signals.h"
#include "platform/os/write_all.h"

namespace pollwick {

namespace {

constexpr mode_t kNewFileMode = 0666;  // the umask decides
// How often a lock wait that a signal may end looks at the lock again.
constexpr int kLockRetryMs = 5;

int OpenFlags(PlatformFile::Mode mode) {
  switch (mode) {
    case PlatformFile::Mode::kReadIfPresent:
      return O_RDONLY;
    case PlatformFile::Mode::kReadCreating:
      return O_RDONLY | O_CREAT;
    case PlatformFile::Mode::kReadWriteCreating:
      return O_RDWR | O_CREAT;
    case PlatformFile::Mode::kReadWrite:
      return O_RDWR;
    case PlatformFile::Mode::kReplacing:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case PlatformFile::Mode::kCreatingNew:
      return O_WRONLY | O_CREAT | O_EXCL;
  }
  return O_RDONLY;
}

// The exclusive lock on the whole file, however far it grows.
struct flock WholeFileLock() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

}  // namespace

PlatformFile::PlatformFile(std::string what, std::string path, Mode mode)
    : what_(std::move(what)), path_(std::move(path)) {
  OpenTrusted(mode, kNewFileMode);
}

PlatformFile::PlatformFile(std::string what, std::string path, LockFile,
                           const std::function<void(const std::string&)>& note)
    : what_(std::move(what)), path_(std::move(path)) {
  const mode_t lock_mode = LockFileMode(path_);
  const bool made = OpenTrusted(Mode::kReadWriteCreating, lock_mode);
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || info.st_uid != ::geteuid()) return;  // only its owner may change it
  const mode_t bits = info.st_mode & 07777;
  // The umask may have taken the group's bits a shared lock needs.
  const mode_t wanted = made ? lock_mode : bits & ~mode_t{S_IRWXO};
  if (bits == wanted) return;
  if (const int refused = BeforeFileChange({.kind = FileChangeKind::kSetMode, .path = target_}); refused != 0) return;
  if (::fchmod(fd_, wanted) != 0) return;
  if (!made && note) note(LockOpenToOthersNote(what_, target_));
}

bool PlatformFile::OpenTrusted(Mode mode, mode_t new_file_mode) {
  const TrustedTarget target(what_, path_);
  target_ = target.Path();
  const int flags = OpenFlags(mode);
  int error = target.Error();
  if (error == 0 && !target.Exists() && (flags & O_CREAT) == 0) error = ENOENT;
  if (error == 0 && (flags & O_CREAT) != 0) {
    const FileChangeKind kind = (flags & O_TRUNC) != 0 ? FileChangeKind::kCreateEmpty : FileChangeKind::kCreate;
    error = BeforeFileChange({.kind = kind, .path = target_});
  }
  if (error == 0) {
    fd_ = target.Open(flags, new_file_mode);
    if (fd_ < 0) error = errno;
  }
  if (error != 0 && !(error == ENOENT && mode == Mode::kReadIfPresent)) Fail("open", error);
  if (fd_ < 0) return false;
  try {
    target.CheckOwnerOf(fd_, (flags & O_ACCMODE) == O_RDONLY ? FileUse::kRead : FileUse::kWrittenInPlace);
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
  return !target.Exists();
}

PlatformFile::~PlatformFile() {
  if (fd_ >= 0) ::close(fd_);
}

void PlatformFile::Fail(const std::string& action, int error) const {
  throw DoorFailure("cannot " + action + " " + what_ + " " + path_ + ": " + std::strerror(error));
}

std::int64_t PlatformFile::Size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) Fail("measure", errno);
  return static_cast<std::int64_t>(info.st_size);
}

std::string PlatformFile::ReadAt(std::int64_t offset, std::size_t size) const {
  std::string data;
  ReadInto(offset, size, data);
  return data;
}

void PlatformFile::ReadInto(std::int64_t offset, std::size_t size, std::string& data) const {
  data.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n =
        ::pread(fd_, data.data() + done, size - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("read", errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  data.resize(done);
}

void PlatformFile::WriteAt(std::int64_t offset, std::string_view data) const {
  if (const int refused =
          BeforeFileChange({.kind = FileChangeKind::kWrite, .path = target_, .offset = offset, .bytes = data});
      refused != 0) {
    Fail("write", refused);
  }
  if (const int error = WriteAllAt(fd_, offset, data); error != 0) Fail("write", error);
}

void PlatformFile::Truncate(std::int64_t length) const {
  if (const int refused = BeforeFileChange({.kind = FileChangeKind::kTruncate, .path = target_, .offset = length});
      refused != 0) {
    Fail("shorten", refused);
  }
  while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) Fail("shorten", errno);
  }
}

void PlatformFile::Sync() const {
  if (const int refused = BeforeFileChange({.kind = FileChangeKind::kSync, .path = target_}); refused != 0) {
    Fail("flush", refused);
  }
  if (::fsync(fd_) != 0) Fail("flush", errno);
}

bool PlatformFile::LockExclusive(LockWait wait) const {
  if (wait == LockWait::kThroughSignals) {
    struct flock lock = WholeFileLock();
    while (::fcntl(fd_, F_SETLKW, &lock) != 0) {
      if (errno != EINTR) Fail("lock", errno);
    }
    return true;
  }
  // A blocking F_SETLKW cannot see a signal that came just before it, so the
  // lock is tried again and again, sleeping on the signal's wake-up pipe.
  for (;;) {
    if (PendingSignal() != 0) return false;
    if (TryLockExclusive()) return true;
    pollfd wake{SignalWakeDescriptor(), POLLIN, 0};
    ::poll(&wake, 1, kLockRetryMs);
  }
}

bool PlatformFile::TryLockExclusive() const {
  struct flock lock = WholeFileLock();
  if (::fcntl(fd_, F_SETLK, &lock) == 0) return true;
  if (errno != EAGAIN && errno != EACCES && errno != EINTR) Fail("lock", errno);
  return false;
}

bool PlatformFile::LockSharedUntilSignal() const {
  struct flock lock = WholeFileLock();
  lock.l_type = F_RDLCK;
  for (;;) {
    if (PendingSignal() != 0) return false;
    if (::fcntl(fd_, F_SETLK, &lock) == 0) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) Fail("lock", errno);
    pollfd wake{SignalWakeDescriptor(), POLLIN, 0};
    ::poll(&wake, 1, kLockRetryMs);
  }
}

std::string LockOpenToOthersNote(const std::string& what, const std::string& path) {
  return what + " " + path +
         ": other users may open it, and a read lock of theirs would hold every node; the door takes their rights "
         "away (chmod o-rwx)";
}

mode_t LockFileMode(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0 || (info.st_mode & S_IWGRP) == 0) return 0600;
  if (info.st_gid == ::getegid()) return 0660;
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
  if (count > 0 && ::getgroups(count, groups.data()) == count &&
      std::find(groups.begin(), groups.end(), info.st_gid) != groups.end()) {
    return 0660;
  }
  return 0600;
}

}  // namespace pollwick
