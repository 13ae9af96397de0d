// The atomic replace that keeps readers from ever seeing half a report: a
// temporary beside the target, flushed, renamed over it.
#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "platform/base/fatal_error.h"
#include "platform/files/file_change_hook.h"
#include "platform/files/file_failure.h"
#include "platform/files/temporary_sweep.h"
#include "platform/os/write_all.h"

namespace pollwick {

namespace {

// A temporary's name ends in six letters or digits, as mkostemp's "XXXXXX".
constexpr std::size_t kTemporarySuffixLength = 6;
constexpr std::string_view kSuffixLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Names tried before a directory full of the door's temporaries is given up.
constexpr int kTemporaryAttempts = 100;
// How much of a file is written before the disk is asked to start on it.
constexpr std::int64_t kWritebackStep = 1 << 20;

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

// Any replaced file's temporary: "." base ".pollwick-" and the suffix.
bool IsAnyTemporary(std::string_view entry) {
  constexpr std::string_view kMark = ".pollwick-";
  if (entry.size() < 1 + kMark.size() + kTemporarySuffixLength || entry.front() != '.') return false;
  return IsTemporaryOf(entry.substr(entry.size() - kMark.size() - kTemporarySuffixLength), std::string(kMark));
}

// The names of a directory the filter keeps; nothing when it cannot be listed.
std::optional<std::vector<std::string>> ListTemporaries(int directory,
                                                        bool (*keep)(std::string_view, const std::string&),
                                                        const std::string& prefix) {
  const int listing_fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listing_fd < 0 ? nullptr : ::fdopendir(listing_fd);
  if (listing == nullptr) {
    if (listing_fd >= 0) ::close(listing_fd);
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    if (keep(entry->d_name, prefix)) names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  return names;
}

// A directory listed in a sweep, and the temporaries in it no writer of the
// sweep has removed yet.
struct SweptDirectory {
  dev_t device;
  ino_t inode;
  std::vector<std::string> temporaries;
};

struct Sweep {
  int depth = 0;
  std::vector<SweptDirectory> directories;
};

Sweep& CurrentSweep() {
  static Sweep sweep;
  return sweep;
}

// The stale temporaries of the target: from the sweep's listing of its
// directory when a sweep is on, else from a listing of their own.
std::vector<std::string> StaleTemporaries(const TrustedTarget& target, const std::string& prefix) {
  Sweep& sweep = CurrentSweep();
  struct stat directory {};
  if (sweep.depth == 0 || target.StatDirectoryOnce(directory) != 0) {
    return ListTemporaries(target.Directory(), IsTemporaryOf, prefix).value_or(std::vector<std::string>{});
  }
  auto swept = std::find_if(sweep.directories.begin(), sweep.directories.end(), [&](const SweptDirectory& d) {
    return d.device == directory.st_dev && d.inode == directory.st_ino;
  });
  if (swept == sweep.directories.end()) {
    std::optional<std::vector<std::string>> listed = ListTemporaries(
        target.Directory(), [](std::string_view entry, const std::string&) { return IsAnyTemporary(entry); }, prefix);
    if (!listed) return {};
    swept = sweep.directories.insert(sweep.directories.end(),
                                     SweptDirectory{directory.st_dev, directory.st_ino, std::move(*listed)});
  }
  std::vector<std::string> stale;
  std::erase_if(swept->temporaries, [&](const std::string& name) {
    if (!IsTemporaryOf(name, prefix)) return false;
    stale.push_back(name);
    return true;
  });
  return stale;
}

// Removes what a dead run left of its temporaries for the target. Reports are
// written under the poll's lock, so no living writer owns one of them.
void RemoveStaleTemporaries(const TrustedTarget& target) {
  for (const std::string& name : StaleTemporaries(target, TemporaryPrefix(target.Name()))) {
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

TemporarySweep::TemporarySweep() { ++CurrentSweep().depth; }

TemporarySweep::~TemporarySweep() {
  Sweep& sweep = CurrentSweep();
  if (--sweep.depth == 0) sweep.directories.clear();
}

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path), target_("file", path) { Start(); }

AtomicFileWriter::AtomicFileWriter(const TrustedTarget& directory, const std::string& name, const std::string& path)
    : path_(path), target_("file", directory, name) {
  Start();
}

void AtomicFileWriter::Start() {
  if (target_.Error() != 0) {
    throw DoorFailure(FileFailureText("cannot create a temporary file to write", path_, target_.Error()));
  }
  RemoveStaleTemporaries(target_);
  fd_ = CreateTemporary(target_, temporary_name_);
  if (fd_ < 0) throw DoorFailure(FileFailureText("cannot create a temporary file to write", path_, errno));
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
  throw DoorFailure(FileFailureText(what, path_, error));
}

void AtomicFileWriter::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  int error =
      BeforeFileChange({.kind = FileChangeKind::kWrite, .path = temporary_, .offset = written_, .bytes = bytes});
  if (error == 0) error = WriteAllAt(fd_, written_, bytes);
  if (error != 0) Fail("cannot write", error);
  // Each megabyte of a long report starts for the disk while the rest is
  // made, so its flush at the commit has little left to wait for; fewer,
  // larger starts cost less than one a write. Only a start: the flush still
  // says whether the bytes are on the disk.
  const std::int64_t before = written_;
  written_ += static_cast<std::int64_t>(bytes.size());
  if (written_ / kWritebackStep != before / kWritebackStep) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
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

void WriteFileAtomically(const TrustedTarget& directory, const std::string& name, const std::string& path,
                         const std::string& contents) {
  AtomicFileWriter file(directory, name, path);
  file.Write(contents);
  file.Commit();
}

}  // namespace pollwick
