// The case-blind resolver every open goes through, and the atomic replace that
// keeps readers from ever seeing half a report.
#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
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

// A temporary's name ends in six letters or digits, as mkostemp's "XXXXXX".
constexpr std::size_t kTemporarySuffixLength = 6;
constexpr std::string_view kSuffixLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Names tried before a directory full of the door's temporaries is given up.
constexpr int kTemporaryAttempts = 100;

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

// Removes what a dead run left of its temporaries for the target. Reports are
// written under the poll's lock, so no living writer owns one of them.
void RemoveStaleTemporaries(const TrustedTarget& target) {
  const int listing_fd = ::openat(target.Directory(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listing_fd < 0 ? nullptr : ::fdopendir(listing_fd);
  if (listing == nullptr) {
    if (listing_fd >= 0) ::close(listing_fd);
    return;
  }
  const std::string prefix = TemporaryPrefix(target.Name());
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(listing)) {
    if (IsTemporaryOf(entry->d_name, prefix)) stale.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  for (const std::string& name : stale) {
    const std::string path = InDirectory(target.DirectoryPath(), name);
    if (BeforeFileChange({.kind = FileChangeKind::kDelete, .path = path}) == 0) {
      ::unlinkat(target.Directory(), name.c_str(), 0);
    }
  }
}

std::string RandomSuffix() {
  static std::random_device source;
  std::string suffix;
  for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) suffix += kSuffixLetters[source() % kSuffixLetters.size()];
  return suffix;
}

// A new temporary beside the target, open for writing, its name in name;
// -1 with errno on failure.
int CreateTemporary(const TrustedTarget& target, std::string& name) {
  const std::string prefix = TemporaryPrefix(target.Name());
  const std::string pattern = InDirectory(target.DirectoryPath(), prefix + "XXXXXX");
  if (const int refused = BeforeFileChange({.kind = FileChangeKind::kCreateTemporary, .path = pattern}); refused != 0) {
    errno = refused;
    return -1;
  }
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    name = prefix + RandomSuffix();
    const int fd = ::openat(target.Directory(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

std::string FailureText(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// Permission bits for the new file: those of the file it replaces when that
// was the door's user's, less set-user-ID, set-group-ID, sticky and others'
// write, which no report needs; else what a plain create would give under
// the process's umask (a file another user planted lends it nothing).
mode_t ModeForReplacement(const TrustedTarget& target) {
  struct stat info;
  if (target.Exists() && ::fstatat(target.Directory(), target.Name().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      info.st_uid == ::geteuid()) {
    return info.st_mode & 0777 & ~mode_t{S_IWOTH};
  }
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

bool PathExists(const std::string& path) { return Exists(path); }

void CheckReadIsTrusted(const std::string& what, const std::string& path) {
  const TrustedTarget target(what, path, TrustedTarget::Access::kRead);
  if (target.Error() == 0) target.CheckOwner(FileUse::kRead);
}

void CheckDirectoryTakesNewFile(const std::string& what, const std::string& path) {
  const TrustedTarget target(what, path);
  int error = target.Error();
  // An unnamed file leaves nothing behind, whenever the process dies; where
  // the file system has none, the directory's rights are asked instead.
  if (error == 0) {
    error = BeforeFileChange({.kind = FileChangeKind::kCreateUnnamed, .path = target.DirectoryPath()});
  }
  if (error == 0) {
    const int fd = ::openat(target.Directory(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    error = errno;
    if (error == EOPNOTSUPP || error == EISDIR) {
      if (::faccessat(target.Directory(), ".", W_OK | X_OK, AT_EACCESS) == 0) return;
      error = errno;
    }
  }
  throw DoorFailure(FailureText("cannot create a file for the " + what, path, error));
}

int WriteAccessError(const std::string& what, const std::string& path) {
  const TrustedTarget target(what, path);
  if (target.Error() != 0) return target.Error();
  const bool there = target.Exists();
  const char* name = there ? target.Name().c_str() : ".";
  return ::faccessat(target.Directory(), name, there ? W_OK : W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

void DeleteWrittenFile(const std::string& what, const std::string& path) {
  const TrustedTarget target(what, path);
  int error = target.Error() != 0 ? target.Error() : target.Exists() ? 0 : ENOENT;
  if (error == 0) error = BeforeFileChange({.kind = FileChangeKind::kDelete, .path = target.Path()});
  if (error == 0 && ::unlinkat(target.Directory(), target.Name().c_str(), 0) != 0) error = errno;
  if (error != 0) throw DoorFailure(FailureText("cannot delete " + what, path, error));
}

std::optional<std::string> OwnerOutsideTheDoor(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || info.st_uid == ::geteuid() || info.st_uid == 0) return std::nullopt;
  return UserText(info.st_uid);
}

bool WrittenFileExists(const std::string& what, const std::string& path) { return TrustedTarget(what, path).Exists(); }

void SyncDirectoryOf(const std::string& path) {
  const TrustedTarget target("file", path);
  const std::string directory = target.DirectoryPath();
  if (target.Error() != 0) throw DoorFailure(FailureText("cannot open the directory", directory, target.Error()));
  const int fd = ::openat(target.Directory(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw DoorFailure(FailureText("cannot open the directory", directory, errno));
  int error = 0;
  try {
    error = BeforeFileChange({.kind = FileChangeKind::kSyncDirectory, .path = directory});
  } catch (...) {
    ::close(fd);  // an observer that ends the run here (a test's crash) leaves no descriptor open
    throw;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  ::close(fd);
  if (error != 0) throw DoorFailure(FailureText("cannot flush the directory", directory, error));
}

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path), target_("file", path) {
  if (target_.Error() != 0) {
    throw DoorFailure(FailureText("cannot create a temporary file to write", path_, target_.Error()));
  }
  RemoveStaleTemporaries(target_);
  fd_ = CreateTemporary(target_, temporary_name_);
  if (fd_ < 0) throw DoorFailure(FailureText("cannot create a temporary file to write", path_, errno));
  temporary_ = InDirectory(target_.DirectoryPath(), temporary_name_);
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
  ::unlinkat(target_.Directory(), temporary_name_.c_str(), 0);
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
  // The name is replaced whatever has it now: a link put there since the
  // check is replaced too, never followed.
  error = BeforeFileChange({.kind = FileChangeKind::kRename, .path = temporary_, .new_path = target_.Path()});
  if (error == 0 &&
      ::renameat(target_.Directory(), temporary_name_.c_str(), target_.Directory(), target_.Name().c_str()) != 0) {
    error = errno;
  }
  if (error != 0) Fail("cannot replace", error);
}

void WriteFileAtomically(const std::string& path, const std::string& contents) {
  AtomicFileWriter file(path);
  file.Write(contents);
  file.Commit();
}

int ReadAccessError(const std::string& path) { return ::access(path.c_str(), R_OK) == 0 ? 0 : errno; }

namespace {

// The directory a path's file lies in, links resolved as the door's writes
// follow them (also one that leads to a name not taken yet), and its last name.
std::pair<std::string, std::string> PlaceOf(const std::string& dos_name) {
  std::filesystem::path path = ResolvePath(dos_name);
  try {
    const TrustedTarget target("file", path.string());
    if (target.Error() == 0) path = std::filesystem::path(target.DirectoryPath()) / target.Name();
  } catch (const FileSafetyFault&) {
    // A link the door would refuse to write through: judged by its name.
  }
  std::error_code error;
  std::filesystem::path directory = std::filesystem::weakly_canonical(
      std::filesystem::absolute(path.parent_path().empty() ? "." : path.parent_path(), error), error);
  if (error) directory = path.parent_path().lexically_normal();
  return {directory.string(), path.filename().string()};
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool NameOneFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  const std::string path_a = ResolvePath(a);
  const std::string path_b = ResolvePath(b);
  if (::stat(path_a.c_str(), &first) == 0 && ::stat(path_b.c_str(), &second) == 0) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  const auto [directory_a, name_a] = PlaceOf(a);
  const auto [directory_b, name_b] = PlaceOf(b);
  return directory_a == directory_b && SameLetters(name_a, name_b);
}

std::string CurrentDirectory() {
  std::string path(PATH_MAX, '\0');
  if (::getcwd(path.data(), path.size()) == nullptr) return ".";
  path.resize(std::strlen(path.c_str()));
  return path;
}

}  // namespace pollwick
