// The walk behind the trust rule: one name at a time, each directory held open
// and each link read through a descriptor of its own, so nobody can swap a
// name between the look and the step. The kernel never follows a link here.
#include "platform/files/trusted_path.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/files/case_blind_lookup.h"

namespace pollwick {

namespace {

// A chain of links longer than this is taken as a loop, as the kernel does.
constexpr int kMaxLinksFollowed = 40;
constexpr int kPathFlags = O_PATH | O_CLOEXEC;

// The names of path, last first, so the next one is at the back.
std::vector<std::string> NamesLastFirst(std::string_view path) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) names.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  std::reverse(names.begin(), names.end());
  return names;
}

// What a walk that ended in the door's own directory found, by path.
struct Walked {
  bool reading = false;
  std::string name;
  std::string path;
  bool exists = false;
  struct stat file {};
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  int error = 0;
};

// While a run remembers its walks, the walks themselves, the door's own
// directory as it was looked at and the door's user: each asked once until
// the next forgetting.
struct Walks {
  bool remembering = false;
  std::unordered_map<std::string, Walked> done;
  bool here_known = false;
  struct stat here {};
  std::optional<uid_t> user;
};

Walks& Remembered() {
  static Walks walks;
  return walks;
}

uid_t DoorUid() {
  Walks& walks = Remembered();
  if (!walks.remembering) return ::geteuid();
  if (!walks.user) walks.user = ::geteuid();
  return *walks.user;
}

std::string DoorUser() {
  const passwd* entry = ::getpwuid(DoorUid());
  return entry != nullptr ? entry->pw_name : std::to_string(DoorUid());
}

bool OthersMayWrite(const struct stat& directory) { return (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// The walk's directory: a descriptor, or AT_FDCWD for the one the door runs
// in, which a remembering run looks at once.
int StatDirectory(int directory, struct stat& info) {
  Walks& walks = Remembered();
  const bool here = directory == AT_FDCWD && walks.remembering;
  if (here && walks.here_known) {
    info = walks.here;
    return 0;
  }
  if (::fstatat(directory, "", &info, AT_EMPTY_PATH) != 0) return -1;
  if (here) {
    walks.here = info;
    walks.here_known = true;
  }
  return 0;
}

void CloseDirectory(int directory) {
  if (directory >= 0) ::close(directory);
}

// Whoever may change where a link leads must be someone the door trusts: the
// owner of the directory holding it is not, as a link of that user's may
// lead into anything that user may not write.
bool TrustedLinkOwner(uid_t owner) { return owner == DoorUid() || owner == 0; }

std::string RefusedLinkText(const std::string& link, uid_t owner) {
  return "symbolic link " + link + " belongs to " + UserText(owner) +
         ", refused: a link the door follows must belong to its user or to root; if the link is meant, give it to "
         "the door's user: chown -h " +
         DoorUser() + " " + link;
}

bool TrustedFileOwner(const struct stat& file, const struct stat& directory) {
  if (file.st_uid == DoorUid() || file.st_uid == 0 || file.st_uid == directory.st_uid) return true;
  const bool group_only = (directory.st_mode & S_IWGRP) != 0 && (directory.st_mode & S_IWOTH) == 0;
  return group_only && file.st_gid == directory.st_gid;
}

// The sysop reads a note long after the run: "." would say nothing.
std::string Absolute(const std::string& directory) {
  if (directory.front() == '/') return directory;
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return directory;
  const std::string here = buffer;
  return directory == "." ? here : here + (here == "/" ? "" : "/") + directory;
}

}  // namespace

std::string UserText(uid_t uid) {
  const passwd* entry = ::getpwuid(uid);
  const std::string number = std::to_string(uid);
  return entry != nullptr ? std::string(entry->pw_name) + " (uid " + number + ")" : "uid " + number;
}

void CheckFileOwner(const std::string& what, const std::string& path, const struct stat& file,
                    const struct stat& directory, FileUse use) {
  if (!TrustedFileOwner(file, directory)) {
    throw FileSafetyFault(
        what + " " + path + " belongs to " + UserText(file.st_uid) +
        ", refused: a file of the poll must belong to the door's user, to root or to its directory's owner, " +
        UserText(directory.st_uid) +
        ", or be of the directory's group where only that group may write it; if the file is "
        "meant, give it to the door's user: chown " +
        DoorUser() + " " + path);
  }
  if (use == FileUse::kWrittenInPlace && file.st_nlink > 1) {
    throw FileSafetyFault(what + " " + path + " has " + std::to_string(file.st_nlink) +
                          " names (hard links), refused: the door writes it in place, and another name could be "
                          "any file of its owner's; copy it to a file of its own (cp " +
                          path + " " + path + ".new && mv " + path + ".new " + path + ")");
  }
}

void RememberTrustedWalks() { Remembered().remembering = true; }

void ForgetTrustedWalks() {
  Walks& walks = Remembered();
  walks.done.clear();
  walks.here_known = false;
  walks.user.reset();
}

TrustedTarget::TrustedTarget(std::string what, const std::string& path, Access access)
    : what_(std::move(what)), reading_(access == Access::kRead), directory_mode_(access == Access::kDirectory) {
  Walks& walks = Remembered();
  if (walks.remembering && !directory_mode_) {
    // A walk for reading and one for writing differ only where they fail.
    if (const auto known = walks.done.find(path);
        known != walks.done.end() && (known->second.error == 0 || known->second.reading == reading_)) {
      const Walked& walked = known->second;
      directory_ = AT_FDCWD;
      name_ = walked.name;
      path_ = walked.path;
      exists_ = walked.exists;
      file_ = walked.file;
      device_ = walked.device;
      inode_ = walked.inode;
      error_ = walked.error;
      return;
    }
  }
  try {
    Walk(path);
  } catch (...) {
    ReleaseDirectory();
    throw;
  }
  // A walk that holds no descriptor is remembered whole; a refusal is not
  // remembered, so it is found again and said where it is met.
  if (walks.remembering && !directory_mode_ && directory_ == AT_FDCWD && directory_path_.empty()) {
    walks.done.insert_or_assign(path, Walked{reading_, name_, path_, exists_, file_, device_, inode_, error_});
  }
}

TrustedTarget::TrustedTarget(std::string what, const TrustedTarget& directory, const std::string& name, Access access)
    : what_(std::move(what)), reading_(access == Access::kRead), directory_mode_(access == Access::kDirectory) {
  directory_ = directory.directory_;
  owns_directory_ = false;
  directory_path_ = directory.directory_path_;
  path_ = directory_path_ + name;
  std::vector<std::string> pending = NamesLastFirst(name);
  if (directory.Error() != 0 || pending.empty()) {
    error_ = directory.Error() != 0 ? directory.Error() : EISDIR;
    return;
  }
  try {
    int links_followed = 0;
    while (Step(pending, links_followed)) {}
  } catch (...) {
    ReleaseDirectory();
    throw;
  }
}

TrustedTarget::~TrustedTarget() { ReleaseDirectory(); }

void TrustedTarget::ReleaseDirectory() {
  if (owns_directory_) CloseDirectory(directory_);
  directory_ = -1;
}

void TrustedTarget::Hold(int directory) {
  ReleaseDirectory();
  directory_ = directory;
  owns_directory_ = true;
}

TrustedTarget::TrustedTarget(TrustedTarget&& other) noexcept
    : what_(std::move(other.what_)),
      reading_(other.reading_),
      directory_mode_(other.directory_mode_),
      directory_(std::exchange(other.directory_, -1)),
      owns_directory_(other.owns_directory_),
      directory_path_(std::move(other.directory_path_)),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)),
      exists_(other.exists_),
      file_(other.file_),
      device_(other.device_),
      inode_(other.inode_),
      error_(other.error_),
      directory_known_(other.directory_known_),
      directory_info_(other.directory_info_),
      opened_fd_(std::exchange(other.opened_fd_, -1)),
      opened_(other.opened_) {}

std::string TrustedTarget::DirectoryPath() const {
  if (directory_path_.empty()) return ".";
  if (directory_path_ == "/") return "/";
  return directory_path_.substr(0, directory_path_.size() - 1);
}

int TrustedTarget::StatDirectoryOnce(struct stat& info) const {
  if (!directory_known_) {
    if (StatDirectory(directory_, directory_info_) != 0) return -1;
    directory_known_ = true;
  }
  info = directory_info_;
  return 0;
}

bool TrustedTarget::DirectoryOpenToOthers() const {
  struct stat info {};
  if (StatDirectoryOnce(info) != 0) return false;
  return (info.st_mode & S_IWOTH) != 0 || (OthersMayWrite(info) && (info.st_mode & S_ISVTX) == 0);
}

void TrustedTarget::CheckOwner(FileUse use) const {
  struct stat directory {};
  // The file as the walk found it: one gone since, or swapped, is found out
  // by the open that follows.
  if (!exists_ || StatDirectoryOnce(directory) != 0) return;
  CheckFileOwner(what_, path_, file_, directory, use);
}

void TrustedTarget::CheckOwnerOf(int fd, FileUse use) const {
  struct stat file {};
  struct stat directory {};
  if (fd == opened_fd_) {
    file = opened_;
  } else if (::fstat(fd, &file) != 0) {
    return;
  }
  if (StatDirectoryOnce(directory) != 0) return;
  CheckFileOwner(what_, path_, file, directory, use);
}

void TrustedTarget::Walk(const std::string& path) {
  path_ = path;
  const bool absolute = !path.empty() && path.front() == '/';
  // The directory the door runs in is its own, whatever becomes of its name:
  // it needs no descriptor of its own.
  directory_ = absolute ? ::open("/", kPathFlags | O_DIRECTORY) : AT_FDCWD;
  if (directory_ == -1) {
    error_ = errno;
    return;
  }
  owns_directory_ = absolute;
  directory_path_ = absolute ? "/" : "";
  std::vector<std::string> pending = NamesLastFirst(path);
  if (pending.empty()) {
    if (directory_mode_ && absolute) {
      path_ = "/";
      exists_ = true;
      return;
    }
    error_ = path.empty() ? ENOENT : EISDIR;
    return;
  }
  // A name of the door's own directory that the listing taken in this burst
  // does not hold is free: the door creates it there, and an open then still
  // refuses anything but a regular file.
  if (!absolute && pending.size() == 1 && !directory_mode_ && Remembered().remembering && pending.back() != "." &&
      pending.back() != ".." && ListedExactly(".", pending.back()) == false) {
    name_ = path_ = pending.back();
    return;
  }
  int links_followed = 0;
  while (Step(pending, links_followed)) {}
}

// Takes the next name; false once the walk has ended, at the target or at a
// failure.
bool TrustedTarget::Step(std::vector<std::string>& pending, int& links_followed) {
  const std::string name = std::move(pending.back());
  pending.pop_back();
  const bool last = pending.empty();
  name_ = name;
  path_ = directory_path_ + name;
  struct stat info {};
  if (::fstatat(directory_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (!(errno == ENOENT && last) || directory_mode_) error_ = errno;
    return false;  // else a free name: the door creates it there
  }
  if (S_ISLNK(info.st_mode)) {
    if (++links_followed > kMaxLinksFollowed) {
      error_ = ELOOP;
      return false;
    }
    FollowLink(name, pending);
    return error_ == 0;
  }
  if (last && name != "." && name != ".." && !directory_mode_) {
    if (!S_ISREG(info.st_mode)) return NotAFile(S_ISDIR(info.st_mode));
    exists_ = true;
    file_ = info;
    device_ = static_cast<std::uint64_t>(info.st_dev);
    inode_ = static_cast<std::uint64_t>(info.st_ino);
    return false;
  }
  const int next = ::openat(directory_, name.c_str(), kPathFlags | O_DIRECTORY | O_NOFOLLOW);
  if (next < 0) {
    error_ = errno;
    return false;
  }
  Descend(next, name);
  if (last && directory_mode_) return Reached();
  if (last) return NotAFile(true);
  return true;
}

void TrustedTarget::FollowLink(const std::string& name, std::vector<std::string>& pending) {
  const int link = ::openat(directory_, name.c_str(), kPathFlags | O_NOFOLLOW);
  struct stat link_info {};
  if (link < 0 || ::fstat(link, &link_info) != 0) {
    error_ = errno;
    if (link >= 0) ::close(link);
    return;
  }
  if (!S_ISLNK(link_info.st_mode)) {
    // Replaced by something else since the look: look again.
    ::close(link);
    pending.push_back(name);
    return;
  }
  if (!TrustedLinkOwner(link_info.st_uid)) {
    ::close(link);
    throw FileSafetyFault(RefusedLinkText(path_, link_info.st_uid));
  }
  std::string contents(static_cast<std::size_t>(link_info.st_size) + 1, '\0');
  const ssize_t length = ::readlinkat(link, "", contents.data(), contents.size());
  const int read_error = errno;
  ::close(link);
  if (length <= 0 || static_cast<std::size_t>(length) >= contents.size()) {
    error_ = length < 0 ? read_error : ENOENT;
    return;
  }
  contents.resize(static_cast<std::size_t>(length));
  if (contents.front() == '/') {
    const int root = ::open("/", kPathFlags | O_DIRECTORY);
    if (root < 0) {
      error_ = errno;
      return;
    }
    Hold(root);
    directory_path_ = "/";
  }
  std::vector<std::string> names = NamesLastFirst(contents);
  // A link to a directory ("polls" -> "/srv/polls/") leaves nothing to name.
  if (names.empty() && pending.empty()) {
    path_ = DirectoryPath();
    if (directory_mode_) {
      Reached();
      return;
    }
    NotAFile(true);
    return;
  }
  pending.insert(pending.end(), names.begin(), names.end());
}

void TrustedTarget::Descend(int next, const std::string& name) {
  Hold(next);
  directory_path_ += name + "/";
}

bool TrustedTarget::Reached() {
  name_.clear();
  path_ = DirectoryPath();
  exists_ = true;
  return false;
}

bool TrustedTarget::NotAFile(bool directory) {
  if (!reading_) throw FileSafetyFault("cannot write " + what_ + " " + path_ + ": not a regular file");
  error_ = directory ? EISDIR : EINVAL;
  return false;
}

void TrustedTarget::Changed() const {
  throw FileSafetyFault("cannot open " + what_ + " " + path_ + ": it was replaced while the door checked it");
}

int TrustedTarget::Open(int flags, mode_t mode) const {
  // Non-blocking until it is known to be a regular file: a pipe put there
  // in the meantime must not hold the door.
  const int open_flags = (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = -1;
  do {
    fd = ::openat(directory_, name_.c_str(), open_flags, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ELOOP) Changed();
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  const bool same = !exists_ || (static_cast<std::uint64_t>(info.st_dev) == device_ &&
                                 static_cast<std::uint64_t>(info.st_ino) == inode_);
  if (!S_ISREG(info.st_mode) || !same) {
    ::close(fd);
    Changed();
  }
  int error = 0;
  // Of the flags F_SETFL sets, the open asked only for O_APPEND and O_NONBLOCK.
  if (::fcntl(fd, F_SETFL, flags & O_APPEND) != 0) error = errno;
  if (error == 0 && (flags & O_TRUNC) != 0 && ::ftruncate(fd, 0) != 0) error = errno;
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  opened_fd_ = fd;
  opened_ = info;
  return fd;
}

std::vector<std::string> CheckWrittenPaths(const std::vector<WrittenPath>& paths) {
  std::vector<std::string> open_to_others;
  std::set<std::pair<dev_t, ino_t>> seen;
  bool own_directory_seen = false;  // the door's own directory, looked at once
  for (const WrittenPath& written : paths) {
    const bool read = written.use == WrittenPath::Use::kRead;
    const TrustedTarget target(written.what, written.path,
                               read ? TrustedTarget::Access::kRead : TrustedTarget::Access::kWrite);
    if (written.use != WrittenPath::Use::kReplaced) {
      target.CheckOwner(read ? FileUse::kRead : FileUse::kWrittenInPlace);
    }
    if (read) continue;  // the door writes nothing in its directory
    if (target.Error() != 0) continue;
    if (target.Directory() == AT_FDCWD && std::exchange(own_directory_seen, true)) continue;
    struct stat info {};
    if (StatDirectory(target.Directory(), info) != 0) continue;
    if (!seen.insert({info.st_dev, info.st_ino}).second) continue;
    // As DirectoryOpenToOthers says, from the one look.
    if ((info.st_mode & S_IWOTH) != 0 || (OthersMayWrite(info) && (info.st_mode & S_ISVTX) == 0)) {
      open_to_others.push_back(Absolute(target.DirectoryPath()));
    }
  }
  return open_to_others;
}

}  // namespace pollwick
