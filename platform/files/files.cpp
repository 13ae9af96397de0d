// The case-blind resolver every open goes through, and the atomic replace that
// keeps readers from ever seeing half a report.
#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/base/fatal_error.h"
#include "platform/files/case_blind_lookup.h"
#include "platform/files/file_change_hook.h"
#include "platform/os/write_all.h"

namespace pollwick {

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A chain of links longer than this is taken as a loop, as the kernel does.
constexpr int kMaxLinkDepth = 40;
// mkostemp's "XXXXXX": six letters or digits.
constexpr std::size_t kTemporarySuffixLength = 6;

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InDirectory(const std::string& directory, const std::string& name) {
  return (directory == "/" ? "/" : directory + "/") + name;
}

// The door's temporaries for the file `base`: "." base ".pollwick-" and six
// letters or digits, a name no sysop's own file next to a report is likely to
// have (a ".results.txt.backup" must survive the clean-up of dead temporaries).
std::string TemporaryPrefix(const std::string& base) { return "." + base + ".pollwick-"; }

bool IsTemporaryOf(std::string_view entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + kTemporarySuffixLength || !entry.starts_with(prefix)) return false;
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// Removes what a dead run left of its temporaries for path. Reports are
// written under the poll's lock, so no living writer owns one of them.
void RemoveStaleTemporaries(const std::string& directory, const std::string& base) {
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  const std::string prefix = TemporaryPrefix(base);
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(listing)) {
    if (IsTemporaryOf(entry->d_name, prefix)) stale.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  for (const std::string& name : stale) {
    const std::string path = InDirectory(directory, name);
    if (BeforeFileChange({.kind = FileChangeKind::kDelete, .path = path}) == 0) ::unlink(path.c_str());
  }
}

// A new temporary beside target, open for writing; -1 with errno on failure.
int CreateTemporary(const std::string& target, std::string& temporary) {
  temporary = InDirectory(DirectoryOf(target), TemporaryPrefix(BaseNameOf(target)) + "XXXXXX");
  if (const int refused = BeforeFileChange({.kind = FileChangeKind::kCreateTemporary, .path = temporary});
      refused != 0) {
    errno = refused;
    return -1;
  }
  return ::mkostemp(temporary.data(), O_CLOEXEC);
}

std::string FailureText(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// Permission bits for the new file: those of the file it replaces, else what
// a plain create would give under the process's umask.
mode_t ModeForReplacement(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string ResolvePath(const std::string& dos_name) { return FindPath(dos_name).path; }

FoundPath FindPath(const std::string& dos_name) {
  std::string given = dos_name;
  std::replace(given.begin(), given.end(), '\\', '/');
  if (given.empty()) return {given, false};
  if (Exists(given)) return {given, true};

  // Component by component: exact name first, else a case-blind match. Once a
  // component exists in no case, the rest is taken as given (a file to create
  // inside a directory that was found still lands in that directory).
  std::string resolved;
  std::size_t start = 0;
  if (given.front() == '/') {
    resolved = "/";
    start = 1;
  }
  bool searching = true;
  while (start <= given.size()) {
    std::size_t end = given.find('/', start);
    if (end == std::string::npos) end = given.size();
    std::string component = given.substr(start, end - start);
    if (searching && !component.empty() && component != "." && component != "..") {
      const std::string exact = resolved + component;
      // The whole name as given is known to be missing already.
      if (exact == given || !Exists(exact)) {
        const std::string directory = resolved.empty() ? "." : resolved;
        if (auto match = FindIgnoringCase(directory, component)) {
          component = *match;
        } else {
          searching = false;
        }
      }
    }
    resolved += component;
    if (end == given.size()) break;
    resolved += '/';
    start = end + 1;
  }
  return {resolved, searching};
}

std::optional<std::int64_t> RegularFileSize(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

std::optional<std::int64_t> ReadableRegularFileSize(const std::string& path) {
  if (!RegularFileSize(path)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Measured on the open file: the name may have changed hands since the look.
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  if (!regular) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

void DeleteFile(const std::string& what, const std::string& path) {
  int error = BeforeFileChange({.kind = FileChangeKind::kDelete, .path = path});
  if (error == 0 && ::unlink(path.c_str()) != 0) error = errno;
  if (error != 0) throw DoorFailure(FailureText("cannot delete " + what, path, error));
}

std::string WriteThroughTarget(const std::string& path) {
  std::string target = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    std::string link(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) >= link.size()) return target;
    link.resize(static_cast<std::size_t>(length));
    target = link.front() == '/' ? link : InDirectory(DirectoryOf(target), link);
  }
  return target;
}

bool PathExists(const std::string& path) { return Exists(path); }

void CheckDirectoryTakesNewFile(const std::string& what, const std::string& path) {
  // An unnamed file leaves nothing behind, whenever the process dies; where
  // the file system has none, the directory's rights are asked instead.
  const std::string directory = DirectoryOf(WriteThroughTarget(path));
  int error = BeforeFileChange({.kind = FileChangeKind::kCreateUnnamed, .path = directory});
  if (error == 0) {
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    error = errno;
  }
  if (error == EOPNOTSUPP || error == EISDIR) {
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return;
    error = errno;
  }
  throw DoorFailure(FailureText("cannot create a file for the " + what, path, error));
}

void SyncDirectoryOf(const std::string& path) {
  const std::string directory = DirectoryOf(path);
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw DoorFailure(FailureText("cannot open the directory", directory, errno));
  int error = BeforeFileChange({.kind = FileChangeKind::kSyncDirectory, .path = directory});
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  ::close(fd);
  if (error != 0) throw DoorFailure(FailureText("cannot flush the directory", directory, error));
}

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path), target_(WriteThroughTarget(path)) {
  RemoveStaleTemporaries(DirectoryOf(target_), BaseNameOf(target_));
  fd_ = CreateTemporary(target_, temporary_);
  if (fd_ < 0) throw DoorFailure(FailureText("cannot create a temporary file to write", path_, errno));
  int error = BeforeFileChange({.kind = FileChangeKind::kSetMode, .path = temporary_});
  if (error == 0 && ::fchmod(fd_, ModeForReplacement(target_)) != 0) error = errno;
  if (error != 0) Fail("cannot set the permissions for", error);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ < 0) return;
  ::close(fd_);
  RemoveTemporary();
}

void AtomicFileWriter::RemoveTemporary() noexcept {
  // An observer that ends the run here as a crash would leaves the
  // temporary, as the crash would.
  try {
    if (BeforeFileChange({.kind = FileChangeKind::kDelete, .path = temporary_}) != 0) return;
  } catch (...) {
    return;
  }
  ::unlink(temporary_.c_str());
}

void AtomicFileWriter::Fail(const char* what, int error) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  RemoveTemporary();
  throw DoorFailure(FailureText(what, path_, error));
}

void AtomicFileWriter::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  int error =
      BeforeFileChange({.kind = FileChangeKind::kWrite, .path = temporary_, .offset = written_, .bytes = bytes});
  if (error == 0) error = WriteAllAt(fd_, written_, bytes);
  if (error != 0) Fail("cannot write", error);
  written_ += static_cast<std::int64_t>(bytes.size());
}

void AtomicFileWriter::Commit() {
  int error = BeforeFileChange({.kind = FileChangeKind::kSync, .path = temporary_});
  if (error == 0 && ::fsync(fd_) != 0) error = errno;
  if (error != 0) Fail("cannot write", error);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("cannot write", errno);
  error = BeforeFileChange({.kind = FileChangeKind::kRename, .path = temporary_, .new_path = target_});
  if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) Fail("cannot replace", error);
}

void WriteFileAtomically(const std::string& path, const std::string& contents) {
  AtomicFileWriter file(path);
  file.Write(contents);
  file.Commit();
}

int ReadAccessError(const std::string& path) { return ::access(path.c_str(), R_OK) == 0 ? 0 : errno; }

std::string CurrentDirectory() {
  std::string path(PATH_MAX, '\0');
  if (::getcwd(path.data(), path.size()) == nullptr) return ".";
  path.resize(std::strlen(path.c_str()));
  return path;
}

}  // namespace pollwick
