// The descriptor behind a PlatformFile, with every call repeated after a signal.
#include "platform/files/platform_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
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
// How long a lock wait that a signal may end blocks in the kernel before it
// looks at the noted signal again: the ending signals restart a blocked lock
// call, so they are seen at the next slice.
constexpr int kLockSliceMs = 250;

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
  // A length of 0 reaches from l_start to the end of the file wherever that moves, so bytes
  // appended later are covered too.
  lock.l_len = 0;
  return lock;
}

void WakeTheLockWait(int) {}

// A timer that interrupts this thread's blocking calls every interval_ms
// with SIGALRM, through a handler that asks for no restart, for as long as
// it lives; the signal's old disposition and mask come back with it. It repeats, so
// a tick that came just before the blocking call began is followed by the next.
class LockWaitTimer {
 public:
  explicit LockWaitTimer(int interval_ms) {
    struct sigaction wake {};
    wake.sa_handler = WakeTheLockWait;
    sigemptyset(&wake.sa_mask);
    wake.sa_flags = 0;
    sigaction(SIGALRM, &wake, &old_action_);
    // A mask the door inherited may block the signal: the wait would not wake.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarm, &old_mask_);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
    created_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
    if (!created_) return;
    const timespec interval{interval_ms / 1000, static_cast<long>(interval_ms % 1000) * 1000000L};
    const itimerspec setting{interval, interval};
    armed_ = ::timer_settime(timer_, 0, &setting, nullptr) == 0;
  }
  ~LockWaitTimer() {
    if (created_) ::timer_delete(timer_);
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
    sigaction(SIGALRM, &old_action_, nullptr);
  }
  LockWaitTimer(const LockWaitTimer&) = delete;
  LockWaitTimer& operator=(const LockWaitTimer&) = delete;

  // Without a timer a blocking call could never be cut short.
  bool Armed() const { return armed_; }

 private:
  struct sigaction old_action_ {};
  sigset_t old_mask_{};
  timer_t timer_{};  // the first timer of a process may have id 0
  bool created_ = false;
  bool armed_ = false;
};

// Blocks in the kernel for the lock of type on fd for about most_ms: the
// kernel hands it over the moment its holder lets go. 0 once held, EINTR
// when the time passed or a signal came first, else the error.
int WaitForRecordLock(int fd, short type, int most_ms) {
  struct flock lock = WholeFileLock();
  lock.l_type = type;
  if (::fcntl(fd, F_SETLK, &lock) == 0) return 0;
  if (errno != EAGAIN && errno != EACCES && errno != EINTR) return errno;
  const LockWaitTimer timer(most_ms);
  if (!timer.Armed()) {
    // Without a way to be woken, the lock is only tried.
    return EINTR;
  }
  if (::fcntl(fd, F_SETLKW, &lock) == 0) return 0;
  // A deadlock the kernel sees (this process holds a lock the other waits
  // for) is waited out like any other holder.
  return errno == EDEADLK ? EINTR : errno;
}

}  // namespace

PlatformFile::PlatformFile(std::string what, std::string path, Mode mode)
    : what_(std::move(what)), path_(std::move(path)) {
  OpenTrusted(TrustedTarget(what_, path_), mode, kNewFileMode);
}

PlatformFile::PlatformFile(std::string what, const TrustedTarget& directory, const std::string& name, std::string path,
                           Mode mode)
    : what_(std::move(what)), path_(std::move(path)) {
  OpenTrusted(TrustedTarget(what_, directory, name), mode, kNewFileMode);
}

PlatformFile::PlatformFile(std::string what, std::string path, LockFile,
                           const std::function<void(const std::string&)>& note)
    : what_(std::move(what)), path_(std::move(path)) {
  const mode_t lock_mode = LockFileMode(path_);
  OpenLock(TrustedTarget(what_, path_), lock_mode, note);
}

PlatformFile::PlatformFile(std::string what, const TrustedTarget& directory, const std::string& name, std::string path,
                           LockFile, const std::function<void(const std::string&)>& note)
    : what_(std::move(what)), path_(std::move(path)) {
  struct stat held {};
  const bool known = ::fstatat(directory.Directory(), "", &held, AT_EMPTY_PATH) == 0;
  OpenLock(TrustedTarget(what_, directory, name), known ? LockFileModeIn(held) : 0600, note);
}

void PlatformFile::OpenLock(const TrustedTarget& target, mode_t lock_mode,
                            const std::function<void(const std::string&)>& note) {
  const bool made = OpenTrusted(target, Mode::kReadWriteCreating, lock_mode);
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

bool PlatformFile::OpenTrusted(const TrustedTarget& target, Mode mode, mode_t new_file_mode) {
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

// A single pread may return less than asked, so the loop goes on until size bytes are in or a read
// returns 0. With a 100-byte file, offset 90 and size 20, the first read gives 10 bytes, the
// second gives 0 at offset 100, and data shrinks to 10.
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
  // A nonzero answer is an errno: it is reported like a failed write, before any byte reaches the
  // file.
  if (const int refused =
          BeforeFileChange({.kind = FileChangeKind::kWrite, .path = target_, .offset = offset, .bytes = data});
      refused != 0) {
    Fail("write", refused);
  }
  if (const int error = WriteAllAt(fd_, offset, data); error != 0) Fail("write", error);
}

void PlatformFile::Truncate(std::int64_t length) const {
  // For a truncation, offset carries the new length.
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
  for (;;) {
    if (PendingSignal() != 0) return false;
    if (LockExclusiveWithin(kLockSliceMs)) return true;
  }
}

bool PlatformFile::LockExclusiveWithin(int most_ms) const {
  const int error = WaitForRecordLock(fd_, F_WRLCK, most_ms);
  if (error != 0 && error != EINTR) Fail("lock", error);
  return error == 0;
}

bool PlatformFile::TryLockExclusive() const {
  struct flock lock = WholeFileLock();
  if (::fcntl(fd_, F_SETLK, &lock) == 0) return true;
  // POSIX lets a lock held elsewhere show as either EAGAIN or EACCES; an interrupted attempt also
  // counts as not obtained, and anything else throws.
  if (errno != EAGAIN && errno != EACCES && errno != EINTR) Fail("lock", errno);
  return false;
}

bool PlatformFile::LockSharedUntilSignal() const {
  for (;;) {
    if (PendingSignal() != 0) return false;
    const int error = WaitForRecordLock(fd_, F_RDLCK, kLockSliceMs);
    if (error == 0) return true;
    if (error != EINTR) Fail("lock", error);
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
  if (::stat(directory.c_str(), &info) != 0) return 0600;
  return LockFileModeIn(info);
}

mode_t LockFileModeIn(const struct stat& directory) {
  if ((directory.st_mode & S_IWGRP) == 0) return 0600;
  if (directory.st_gid == ::getegid()) return 0660;
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
  if (count > 0 && ::getgroups(count, groups.data()) == count &&
      std::find(groups.begin(), groups.end(), directory.st_gid) != groups.end()) {
    return 0660;
  }
  return 0600;
}

}  // namespace pollwick
