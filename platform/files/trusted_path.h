// The one rule for every file the door writes (the poll's files, the reports):
// a symbolic link on the way is followed only when it belongs to the door's
// user, to root, or to the owner of the directory holding it while nobody else
// may write that directory; and the path ends on a regular file, or on a name
// not taken yet in a directory reached the same way. Anything else is a
// FileSafetyFault before a byte is written. The walk holds each directory it
// passes open, so the file opened is the one that was checked.
#pragma once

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

class TrustedTarget {
 public:
  // Walks path (what names it in messages: "tally file"). A link or a target
  // the rule refuses throws FileSafetyFault; a plain failure on the way (a
  // directory that is missing or may not be searched) is left in Error().
  TrustedTarget(std::string what, const std::string& path);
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
  // Group or others may write the directory and it has no sticky bit.
  bool DirectoryOpenToOthers() const;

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
  [[noreturn]] void Changed() const;

  std::string what_;
  int directory_ = -1;
  std::string directory_path_;  // "" for the directory the door runs in, else ends in "/"
  std::string name_;
  std::string path_;
  bool exists_ = false;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  int error_ = 0;
};

// Once a run asks for it, a walk that ends in the door's own directory is
// remembered until ForgetTrustedWalks (see ForgetFoundPaths): a name is
// walked once, and Open still refuses a file that is not the one walked.
void RememberTrustedWalks();
void ForgetTrustedWalks();

struct WrittenPath {
  std::string what;  // "tally file"
  std::string path;
};

// Walks each path under the rule, opening and creating nothing: the first
// refusal throws FileSafetyFault. Returns the directories holding them that
// others may write (group or world write without the sticky bit), each once.
// Plain failures (a missing directory) are left to the opens that follow.
std::vector<std::string> CheckWrittenPaths(const std::vector<WrittenPath>& paths);

}  // namespace pollwick
