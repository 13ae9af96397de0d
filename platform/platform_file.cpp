// The descriptor behind a PlatformFile, with every call repeated after a signal.
#include "platform/platform_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/fatal_error.h"
#include "platform/write_all.h"

namespace pollwick {

namespace {

constexpr mode_t kNewFileMode = 0666;  // the umask decides

// No mode carries O_TRUNC, so opening a file that exists keeps its contents.
int OpenFlags(PlatformFile::Mode mode) {
  switch (mode) {
    case PlatformFile::Mode::kReadIfPresent:
      return O_RDONLY;
    case PlatformFile::Mode::kReadCreating:
      return O_RDONLY | O_CREAT;
    case PlatformFile::Mode::kReadWriteCreating:
      return O_RDWR | O_CREAT;
  }
  return O_RDONLY;
}

}  // namespace

// Under kReadIfPresent a missing file is no failure: fd_ stays negative and the object is still
// built. Any other failed open throws.
PlatformFile::PlatformFile(std::string what, std::string path, Mode mode)
    : what_(std::move(what)), path_(std::move(path)) {
  do {
    fd_ = ::open(path_.c_str(), OpenFlags(mode) | O_CLOEXEC, kNewFileMode);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0 && !(errno == ENOENT && mode == Mode::kReadIfPresent)) Fail("open", errno);
}

PlatformFile::~PlatformFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Takes the error as a number because building the message could itself change errno.
void PlatformFile::Fail(const std::string& action, int error) const {
  throw DoorFailure("cannot " + action + " " + what_ + " " + path_ + ": " + std::strerror(error));
}

std::int64_t PlatformFile::Size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) Fail("measure", errno);
  return static_cast<std::int64_t>(info.st_size);
}

// Returns fewer bytes than asked when the file ends first: of a 10-byte file, ReadAt(6, 8) gets 4
// bytes, then pread at offset 10 gives 0 and the result is cut to 4.
std::string PlatformFile::ReadAt(std::int64_t offset, std::size_t size) const {
  std::string data(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, data.data() + done, size - done,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("read", errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  data.resize(done);
  return data;
}

// A failure part way through leaves the bytes already written in the file.
void PlatformFile::WriteAt(std::int64_t offset, std::string_view data) const {
  if (const int error = WriteAllAt(fd_, offset, data); error != 0) Fail("write", error);
}

// A length beyond the present end makes the file longer, filled with zero bytes.
void PlatformFile::Truncate(std::int64_t length) const {
  while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) Fail("shorten", errno);
  }
}

void PlatformFile::Sync() const {
  if (::fsync(fd_) != 0) Fail("flush", errno);
}

// Waits until other processes release their locks. The lock belongs to the process, needs a
// descriptor open for writing, and goes when the process closes any descriptor of this file.
void PlatformFile::LockExclusive() const {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however far it grows
  while (::fcntl(fd_, F_SETLKW, &lock) != 0) {
    if (errno != EINTR) Fail("lock", errno);
  }
}

}  // namespace pollwick
