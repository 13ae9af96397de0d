// The one rule for every file the door writes (the poll's files, the reports)
// and for the files it reads as the sysop's (the configuration, the drop file,
// the screens): a symbolic link on the way is followed only when it belongs to
// the door's user or to root; and the path ends on a regular file, or on a
// name not taken yet in a directory reached the same way. Anything else is a
// FileSafetyFault before a byte is written. The walk holds each directory it
// passes open, so the file opened is the one that was checked. A file of the
// poll found there must also have an owner the door can trust (CheckFileOwner).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/fatal_error.h"

namespace pollwick {

// A path the door will not write through: the line names the link or the
// file and what the sysop can do about it.
class FileSafetyFault : public DoorFailure {
 public:
  explicit FileSafetyFault(const std::string& what) : DoorFailure(what) {}
};

// How the door uses a file of the poll it finds: only reads it, or writes it
// where it lies (the voter, tally, journal and lock files).
enum class FileUse { kRead, kWrittenInPlace };

// A file of the poll (file, in directory) is used only when it belongs to the
// door's user, to root or to the directory's owner (only that owner can give
// a file that owner), or, in a directory its group may write and others may
// not, when the file is of the directory's group (nodes run as several users
// of one group). A file written in place must have one name only: another
// hard link could be anybody's file. Else a FileSafetyFault naming the file
// (what and path) and its owner.
void CheckFileOwner(const std::string& what, const std::string& path, const struct stat& file,
                    const struct stat& directory, FileUse use);

// "nobody (uid 65534)", or "uid 1234" for a user without a name.
std::string UserText(uid_t uid);

class TrustedTarget {
 public:
  // kDirectory walks to a directory, to be held for the targets in it.
  enum class Access { kWrite, kRead, kDirectory };
  // Walks path (what names it in messages: "tally file"). A link or a target
  // the rule refuses throws FileSafetyFault; a plain failure on the way (a
  // directory that is missing or may not be searched) is left in Error(). A
  // walk for reading leaves a directory or other non-file at the end in
  // Error() too (EISDIR, EINVAL), as a file that cannot be read.
  TrustedTarget(std::string what, const std::string& path, Access access = Access::kWrite);
  // The walk of name from a directory walked before (Access::kDirectory),
  // which must outlive this target: the directory's path is not walked
  // again, as its descriptor is held.
  TrustedTarget(std::string what, const TrustedTarget& directory, const std::string& name,
                Access access = Access::kWrite);
  ~TrustedTarget();
  TrustedTarget(TrustedTarget&& other) noexcept;
  TrustedTarget(const TrustedTarget&) = delete;
  TrustedTarget& operator=(const TrustedTarget&) = delete;
  TrustedTarget& operator=(TrustedTarget&&) = delete;

  // 0, or the errno that stopped the walk before the last name.
  int Error() const { return error_; }
  // A regular file has the last name; false when the name is free.
  bool Exists() const { return exists_; }
  // Where the path leads, each link replaced by what it names: the file the
  // door changes, as the file seam and the messages name it.
  const std::string& Path() const { return path_; }
  std::string DirectoryPath() const;
  // The directory holding the target, held open (a descriptor for *at calls
  // only; AT_FDCWD for the directory the door runs in, which is the process's
  // own whatever happens to its name), and the target's name in it.
  int Directory() const { return directory_; }
  const std::string& Name() const { return name_; }
  // The file the walk found at the last name (when Exists()), by device and
  // inode.
  std::uint64_t Device() const { return device_; }
  std::uint64_t Inode() const { return inode_; }
  // Its length as the walk found it.
  std::int64_t Size() const { return static_cast<std::int64_t>(file_.st_size); }
  // The directory holding the target as looked at once (the door's own
  // directory once per burst of work, see RememberTrustedWalks): 0, or -1
  // with errno.
  int StatDirectoryOnce(struct stat& info) const;
  // Others may write the directory, or its group may and it has no sticky bit.
  bool DirectoryOpenToOthers() const;
  // CheckFileOwner for the file at the target, when there is one.
  void CheckOwner(FileUse use) const;
  // CheckFileOwner for fd, a file opened through this target.
  void CheckOwnerOf(int fd, FileUse use) const;

  // Opens the target with flags | O_NOFOLLOW | O_CLOEXEC (mode for a file
  // O_CREAT makes): a descriptor, or -1 with errno. O_TRUNC empties the file
  // only once it is known to be the one checked. A file that is not the one
  // the walk saw, or no regular file, is a FileSafetyFault.
  int Open(int flags, mode_t mode) const;

 private:
  void Walk(const std::string& path);
  bool Step(std::vector<std::string>& pending, int& links_followed);
  void FollowLink(const std::string& name, std::vector<std::string>& pending);
  void Descend(int next, const std::string& name);
  // Closes the directory held when it is this target's own.
  void ReleaseDirectory();
  // Takes directory as the one held, this target's own.
  void Hold(int directory);
  // The directory a kDirectory walk was for is reached. False, to end it.
  bool Reached();
  // A directory or other non-file at the end: a fault for a write, a plain
  // failure for a read. False, to end the walk.
  bool NotAFile(bool directory);
  [[noreturn]] void Changed() const;

  std::string what_;
  bool reading_ = false;
  bool directory_mode_ = false;
  int directory_ = -1;
  bool owns_directory_ = false;
  std::string directory_path_;  // "" for the directory the door runs in, else ends in "/"
  std::string name_;
  std::string path_;
  bool exists_ = false;
  struct stat file_ {};  // as the walk found it
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  int error_ = 0;
  mutable bool directory_known_ = false;
  mutable struct stat directory_info_ {};
  // The last descriptor Open gave, and what it was found to be.
  mutable int opened_fd_ = -1;
  mutable struct stat opened_ {};
};

// Once a run asks for it, a walk that ends in the door's own directory is
// remembered until ForgetTrustedWalks (see ForgetFoundPaths): a name is
// walked once, and Open still refuses a file that is not the one walked. The
// door's own directory is looked at once in that time, and a name its listing
// (case_blind_lookup.h) does not hold is taken as free without a look.
void RememberTrustedWalks();
void ForgetTrustedWalks();

struct WrittenPath {
  std::string what;  // "tally file"
  std::string path;
  // What the door does with a file found there: replaces it whole (a
  // report), writes it in place or only reads it (a file of the poll: its
  // owner is checked too).
  enum class Use { kReplaced, kWrittenInPlace, kRead } use = Use::kReplaced;
};

// Walks each path under the rule, opening and creating nothing: the first
// refusal throws FileSafetyFault. Returns the directories holding them that
// others may write (DirectoryOpenToOthers), each once. Plain failures (a
// missing directory) are left to the opens that follow.
std::vector<std::string> CheckWrittenPaths(const std::vector<WrittenPath>& paths);

}  // namespace pollwick
