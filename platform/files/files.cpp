// What the door asks of single files and their directories, and the few
// changes it makes to them outside a write: sizes, deletions, the check that a
// directory takes a new file, the flush of a directory's entries.
#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "platform/base/fatal_error.h"
#include "platform/files/file_change_hook.h"
#include "platform/files/file_failure.h"

namespace pollwick {

std::optional<std::int64_t> RegularFileSize(const std::string& path) {
  // While a run remembers its walks, the trust walk the file's open makes
  // next answers, so the name is looked at once; a link the walk refuses is
  // judged by the kernel's look, and refused where the file is opened.
  if (FoundPathsGeneration()) {
    try {
      const TrustedTarget target("file", path, TrustedTarget::Access::kRead);
      if (target.Error() == 0) {
        if (!target.Exists()) return std::nullopt;
        return target.Size();
      }
    } catch (const FileSafetyFault&) {}
  }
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
  if (error != 0) throw DoorFailure(FileFailureText("cannot delete " + what, path, error));
}

bool PathExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

ReadLook LookBeforeReading(const std::string& what, const std::string& path) {
  const TrustedTarget target(what, path, TrustedTarget::Access::kRead);
  if (target.Error() != 0) return {.error = target.Error()};
  if (!target.Exists()) return {.error = ENOENT};
  target.CheckOwner(FileUse::kRead);
  // As access(2) judges it: by the real user, as the sysop runs the door.
  if (::faccessat(target.Directory(), target.Name().c_str(), R_OK, 0) != 0) return {.error = errno};
  return {.size = target.Size()};
}

namespace {

// Directories shown to take a new file, by device and inode, while what names
// find is remembered (FoundPathsGeneration): one probe per directory.
struct NewFileProbes {
  std::uint64_t generation = 0;
  std::set<std::pair<dev_t, ino_t>> taken;
};

NewFileProbes& Probes() {
  static NewFileProbes probes;
  return probes;
}

}  // namespace

void CheckDirectoryTakesNewFile(const std::string& what, const std::string& path) {
  const TrustedTarget target(what, path);
  int error = target.Error();
  const std::optional<std::uint64_t> generation = FoundPathsGeneration();
  NewFileProbes& probes = Probes();
  if (generation && probes.generation != *generation) {
    probes.taken.clear();
    probes.generation = *generation;
  }
  struct stat directory {};
  const bool known = error == 0 && generation && target.StatDirectoryOnce(directory) == 0;
  if (known && probes.taken.contains({directory.st_dev, directory.st_ino})) return;
  const auto taken = [&] {
    if (known) probes.taken.insert({directory.st_dev, directory.st_ino});
  };
  // An unnamed file leaves nothing behind, whenever the process dies; where
  // the file system has none, the directory's rights are asked instead.
  if (error == 0) {
    error = BeforeFileChange({.kind = FileChangeKind::kCreateUnnamed, .path = target.DirectoryPath()});
  }
  if (error == 0) {
    const int fd = ::openat(target.Directory(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return taken();
    }
    error = errno;
    if (error == EOPNOTSUPP || error == EISDIR) {
      if (::faccessat(target.Directory(), ".", W_OK | X_OK, AT_EACCESS) == 0) return taken();
      error = errno;
    }
  }
  throw DoorFailure(FileFailureText("cannot create a file for the " + what, path, error));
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
  if (error != 0) throw DoorFailure(FileFailureText("cannot delete " + what, path, error));
}

std::optional<std::string> OwnerOutsideTheDoor(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || info.st_uid == ::geteuid() || info.st_uid == 0) return std::nullopt;
  return UserText(info.st_uid);
}

std::optional<std::string> OwnerOutsideTheDoor(const TrustedTarget& directory, const std::string& name) {
  struct stat info {};
  if (::fstatat(directory.Directory(), name.c_str(), &info, 0) != 0 || info.st_uid == ::geteuid() || info.st_uid == 0) {
    return std::nullopt;
  }
  return UserText(info.st_uid);
}

std::optional<std::vector<std::string>> NamesIn(const TrustedTarget& directory) {
  const int fd = ::openat(directory.Directory(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
  if (listing == nullptr) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    errno = error;
    return std::nullopt;
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  ::closedir(listing);
  if (error != 0) {
    errno = error;
    return std::nullopt;
  }
  return names;
}

bool WrittenFileExists(const std::string& what, const std::string& path) { return TrustedTarget(what, path).Exists(); }

void SyncDirectoryOf(const std::string& path) {
  const TrustedTarget target("file", path);
  const std::string directory = target.DirectoryPath();
  if (target.Error() != 0) throw DoorFailure(FileFailureText("cannot open the directory", directory, target.Error()));
  const int fd = ::openat(target.Directory(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw DoorFailure(FileFailureText("cannot open the directory", directory, errno));
  int error = 0;
  try {
    error = BeforeFileChange({.kind = FileChangeKind::kSyncDirectory, .path = directory});
  } catch (...) {
    ::close(fd);  // an observer that ends the run here (a test's crash) leaves no descriptor open
    throw;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  ::close(fd);
  if (error != 0) throw DoorFailure(FileFailureText("cannot flush the directory", directory, error));
}

std::string CurrentDirectory() {
  std::string path(PATH_MAX, '\0');
  if (::getcwd(path.data(), path.size()) == nullptr) return ".";
  path.resize(std::strlen(path.c_str()));
  return path;
}

}  // namespace pollwick
