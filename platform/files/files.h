// File names as the door takes them: "\" and "/" both separate directories, and
// a name is found without regard to letter case when no file has it exactly.
// Every open goes through ResolvePath, so reading and writing agree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/found_paths.h"
#include "platform/files/trusted_path.h"

namespace pollwick {

// The host path for a DOS-style name: the exact name when it exists, else an
// existing file whose name differs only in letter case, else the name as given
// (with "\" turned into "/"), for files the door creates.
std::string ResolvePath(const std::string& dos_name);
// The same, and whether something has that name, so no second look is needed.
struct FoundPath {
  std::string path;
  bool exists;
};
FoundPath FindPath(const std::string& dos_name);
// What names find is remembered once a run asks for it: see found_paths.h.

// A file written in pieces to a temporary beside path and renamed over path
// once whole, so a reader never sees half a file, however large. A path that
// is a symbolic link the trust rule (trusted_path.h) accepts is written
// through: the temporary goes beside the link's final target and replaces
// it, so the link stays; any other link is a FileSafetyFault. Temporaries of this path
// left by a process that died are removed first. The temporary is flushed
// before the rename; the rename itself is not waited for, so after a power
// cut the file may still hold what it held before, whole. Every failure is a
// DoorFailure naming the path.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::string& path);
  // The file name in a directory held open (TrustedTarget::Access::kDirectory)
  // that outlives the writer; path names it in messages.
  AtomicFileWriter(const TrustedTarget& directory, const std::string& name, const std::string& path);
  // Without Commit the temporary is removed and the file stays as it was.
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Adds bytes at the end of what is written so far; each call is one write,
  // so callers hand over large blocks.
  void Write(std::string_view bytes);
  // Flushes the temporary to the disk and renames it over the target.
  void Commit();
  // The file the commit replaces, each link on the way followed.
  const std::string& TargetPath() const { return target_.Path(); }

 private:
  void Start();
  [[noreturn]] void Fail(const char* what, int error);
  void RemoveTemporary() noexcept;

  std::string path_;
  TrustedTarget target_;
  std::string temporary_name_;  // in the target's directory
  std::string temporary_;       // its path, for the file seam
  int fd_ = -1;
  std::int64_t written_ = 0;
};

// The whole of contents through an AtomicFileWriter.
void WriteFileAtomically(const std::string& path, const std::string& contents);
// The same for the file name in a directory held open, path naming it.
void WriteFileAtomically(const TrustedTarget& directory, const std::string& name, const std::string& path,
                         const std::string& contents);
// Throws DoorFailure naming path unless the directory a write to it lands in
// (through the links the trust rule accepts) takes a new file: an unnamed
// one, gone again at once.
void CheckDirectoryTakesNewFile(const std::string& what, const std::string& path);
// The same judged by the rights alone, creating nothing: 0 when the file a
// write to path lands on may be written, or, where there is none yet, its
// directory may take a new one; else the errno that says why not. A link
// the trust rule refuses is a FileSafetyFault.
int WriteAccessError(const std::string& what, const std::string& path);
// Waits until the entries of the directory a write to path lands in (a new or
// removed name there) are on the disk. Throws DoorFailure naming the directory.
void SyncDirectoryOf(const std::string& path);
// What stands between the door and reading the file at path as the sysop's,
// from one walk under the rule (a link or owner it refuses is a
// FileSafetyFault): error is 0, or ENOENT for no file, EISDIR for a
// directory, EINVAL for anything else that is no regular file, or the errno
// that stopped the walk or refuses the read; size is the regular file's.
struct ReadLook {
  int error = 0;
  std::int64_t size = 0;
};
ReadLook LookBeforeReading(const std::string& what, const std::string& path);
// True when anything (a file, a directory, a dangling link) has this name.
bool PathExists(const std::string& path);

// The length of the file at path when it is a regular file; nullopt when it is
// missing or something else (a directory, a device).
std::optional<std::int64_t> RegularFileSize(const std::string& path);
// The same for a regular file the door may also open for reading; nothing but
// a regular file is opened, as opening a device could disturb it.
std::optional<std::int64_t> ReadableRegularFileSize(const std::string& path);
// Deletes the file; a failure is a DoorFailure "cannot delete <what> <path>: reason".
void DeleteFile(const std::string& what, const std::string& path);
// The same for the file a write to path lands on, through the links the trust
// rule accepts: those links stay, as a write through them leaves them.
void DeleteWrittenFile(const std::string& what, const std::string& path);
// The owner of the file at path (UserText) when it is neither the door's
// user nor root; nothing for theirs, or when there is no file.
std::optional<std::string> OwnerOutsideTheDoor(const std::string& path);
// The same for the file name in a directory held open.
std::optional<std::string> OwnerOutsideTheDoor(const TrustedTarget& directory, const std::string& name);
// The names in a directory held open, in no order; nothing when it cannot
// be listed (errno says why).
std::optional<std::vector<std::string>> NamesIn(const TrustedTarget& directory);
// A regular file is where a write to path lands.
bool WrittenFileExists(const std::string& what, const std::string& path);
// Where a DOS-style name leads as the door opens it: the directory its file
// lies in (through the links the trust rule accepts; one it refuses, or a
// directory not reached, judged by the kernel's look or by the name), the
// last name, and the file there, if any. Made once per name, so names are
// compared without looking at the disk again.
struct FilePlace {
  std::uint64_t directory_device = 0;
  std::uint64_t directory_inode = 0;
  std::string directory;  // the name, where the directory could not be looked at
  std::string name;
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};
// The place of a name; the directory the door runs in is looked at once in a
// burst of work (RememberTrustedWalks).
FilePlace PlaceOf(const std::string& dos_name);
// True when two places are one file: the same file when both are there,
// else the same directory and names that differ at most in letter case (the
// one made first would be found for the other).
bool NameOneFile(const FilePlace& a, const FilePlace& b);
// The directory the door runs in, where its relative names are looked for
// (".", when it cannot be told).
std::string CurrentDirectory();

}  // namespace pollwick
