// What a run did to one directory, as the disk sees it: the files it held at
// the start, then every change the door's file seam reported, in order, turned
// into operations on files (by identity, so a write still lands on the file
// after it is renamed) and on names. A power cut is worked out from it
// (power_cut.h). The real file system does every change as usual while the
// recorder logs it, so the run itself behaves as in the door.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/file_change_hook.h"

namespace pollwick::test_support {

// A directory's regular files by name, with their bytes.
using DiskImage = std::map<std::string, std::string>;

// The bytes of every regular file directly in directory.
DiskImage ReadDiskImage(const std::filesystem::path& directory);
// Writes each file of image into directory, which should be empty.
void WriteDiskImage(const DiskImage& image, const std::filesystem::path& directory);

struct DiskOp {
  enum class Kind {
    kLink,           // name now names a new, empty file
    kUnlink,         // name goes
    kRename,         // name's file takes new_name, replacing what had it
    kWrite,          // bytes at offset of file
    kTruncate,       // file cut or grown to offset bytes
    kSyncFile,       // file's data and length are on the disk
    kSyncDirectory,  // every name change before it is on the disk
  };
  Kind kind = Kind::kLink;
  int change = 0;  // the seam's report it came from, counting from 1
  int file = -1;   // kLink, kWrite, kTruncate, kSyncFile
  std::string name = {};
  std::string new_name = {};
  std::int64_t offset = 0;
  std::string bytes = {};

  bool ChangesData() const { return kind == Kind::kWrite || kind == Kind::kTruncate; }
  bool ChangesNames() const { return kind == Kind::kLink || kind == Kind::kUnlink || kind == Kind::kRename; }
  // "write POLL.tab 4 bytes at 0", for messages.
  std::string Describe() const;
};

enum class OpFate {
  kDropped,
  kApplied,
  kTorn,  // a write of which only the first half reached the disk
};

struct DiskHistory {
  std::map<std::string, int> start_names;  // name -> file
  std::vector<std::string> start_files;    // bytes of file i at the start
  std::vector<DiskOp> ops;
  int changes = 0;  // every change the seam reported, those refused included
  // Changes the history cannot follow (outside the directory, or of a file
  // it does not know): each makes the history untrustworthy.
  std::vector<std::string> problems;

  // The directory after the start files went through the ops, each as
  // fate(index of the op) has it.
  DiskImage Apply(const std::function<OpFate(std::size_t)>& fate) const;
};

// Installed as the seam's observer for its lifetime, it logs every change to
// files in directory. Set up the directory first: what it holds when the
// recorder is made is taken as on the disk.
class DiskRecorder : public FileChangeObserver {
 public:
  explicit DiskRecorder(const std::filesystem::path& directory);
  ~DiskRecorder();
  DiskRecorder(const DiskRecorder&) = delete;
  DiskRecorder& operator=(const DiskRecorder&) = delete;

  // Changes for which refuse(change) is true fail with error and are not made,
  // as a full or failing disk would refuse them.
  void Refuse(std::function<bool(const FileChange&)> refuse, int error);

  // Stops recording. Checks that the history, played through, gives what the
  // directory now holds; a mismatch (a change the seam did not report) is
  // added to the problems.
  DiskHistory Finish();

  int BeforeFileChange(const FileChange& change) override;

 private:
  void Record(const FileChange& change, const std::string& name);
  void NameTheTemporary();
  int FileNamed(const std::string& name);
  std::optional<std::string> NameInDirectory(std::string_view path) const;

  std::filesystem::path directory_;
  DiskHistory history_;
  std::map<std::string, int> names_;  // as the run sees them now
  int next_file_ = 0;
  std::optional<std::string> temporary_pattern_;  // a temporary's name not yet known
  std::function<bool(const FileChange&)> refuse_;
  int refuse_error_ = 0;
  bool recording_ = true;
};

}  // namespace pollwick::test_support
