// The recorder behind DiskHistory: it follows the run's names as they change,
// so every write is logged against the file it lands on, and checks at the
// end that the log, played through, gives what the directory holds.
#include "tests/support/disk_history.h"

#include <algorithm>
#include <utility>

#include "tests/support/temp_dir.h"

namespace pollwick::test_support {

namespace fs = std::filesystem;

namespace {

// mkostemp's "XXXXXX".
constexpr std::size_t kTemporarySuffixLength = 6;

// The path is anchored on the working directory and tidied by its text alone, so it need not exist
// yet. A trailing slash would leave an empty last part: "/tmp/run/" becomes "/tmp/run", which then
// compares equal to the parent path of a file in it.
fs::path Normal(std::string_view path) {
  fs::path p(path);
  if (p.is_relative()) p = fs::current_path() / p;
  p = p.lexically_normal();
  if (!p.has_filename()) p = p.parent_path();
  return p;
}

std::string KindName(DiskOp::Kind kind) {
  switch (kind) {
    case DiskOp::Kind::kLink:
      return "create";
    case DiskOp::Kind::kUnlink:
      return "delete";
    case DiskOp::Kind::kRename:
      return "rename";
    case DiskOp::Kind::kWrite:
      return "write";
    case DiskOp::Kind::kTruncate:
      return "shorten";
    case DiskOp::Kind::kSyncFile:
      return "flush";
    case DiskOp::Kind::kSyncDirectory:
      return "flush the directory";
  }
  return "?";
}

// Bytes outside the written range stay, and a gap past the old end fills with zeros: 4 bytes at
// offset 10 of a 6-byte file give 14 bytes, with 6 to 9 zero.
void WriteInto(std::string& file, std::int64_t offset, std::string_view bytes) {
  const auto at = static_cast<std::size_t>(offset);
  if (file.size() < at + bytes.size()) file.resize(at + bytes.size(), '\0');
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

DiskImage ReadDiskImage(const fs::path& directory) {
  DiskImage image;
  for (const auto& entry : fs::directory_iterator(directory)) {
    // is_regular_file follows a symbolic link to its target, so links need the second test to be
    // left out.
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    image[entry.path().filename().string()] = ReadBytes(entry.path().string()).value_or("");
  }
  return image;
}

void WriteDiskImage(const DiskImage& image, const fs::path& directory) {
  for (const auto& [name, bytes] : image) WriteBytes((directory / name).string(), bytes);
}

std::string DiskOp::Describe() const {
  std::string text = KindName(kind);
  if (!name.empty()) text += " " + name;
  if (kind == Kind::kRename) text += " to " + new_name;
  if (kind == Kind::kWrite) text += " " + std::to_string(bytes.size()) + " bytes at " + std::to_string(offset);
  if (kind == Kind::kTruncate) text += " to " + std::to_string(offset) + " bytes";
  return text;
}

// Plays the ops over copies of the start state, so one history can be applied many times. Names
// and bytes are kept apart, joined by file number: a write reaches its file even when the op that
// named the file was dropped.
DiskImage DiskHistory::Apply(const std::function<OpFate(std::size_t)>& fate) const {
  std::map<std::string, int> names = start_names;
  std::vector<std::string> files = start_files;
  // Makes room for the files created during the run, empty at first. An op with file 3 needs four
  // entries; one without a file has -1, which asks for none.
  for (const DiskOp& op : ops) files.resize(std::max(files.size(), static_cast<std::size_t>(op.file + 1)));
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const DiskOp& op = ops[i];
    const OpFate how = fate(i);
    if (how == OpFate::kDropped) continue;
    switch (op.kind) {
      case DiskOp::Kind::kLink:
        names[op.name] = op.file;
        break;
      case DiskOp::Kind::kUnlink:
        names.erase(op.name);
        break;
      case DiskOp::Kind::kRename:
        // A rename whose file never got its name on the disk has nothing to move.
        if (const auto from = names.find(op.name); from != names.end()) {
          // The number is copied out before the erase, which ends the iterator's life. Erasing
          // before assigning also keeps the name when both names are the same.
          const int file = from->second;
          names.erase(from);
          names[op.new_name] = file;
        }
        break;
      // A torn write keeps the first half, rounded down: 2 bytes of 5.
      case DiskOp::Kind::kWrite:
        WriteInto(files[static_cast<std::size_t>(op.file)], op.offset,
                  how == OpFate::kTorn ? std::string_view(op.bytes).substr(0, op.bytes.size() / 2) : op.bytes);
        break;
      case DiskOp::Kind::kTruncate:
        files[static_cast<std::size_t>(op.file)].resize(static_cast<std::size_t>(op.offset), '\0');
        break;
      // A flush alters no bytes or names here; it matters to which earlier changes a power cut can
      // lose.
      case DiskOp::Kind::kSyncFile:
      case DiskOp::Kind::kSyncDirectory:
        break;
    }
  }
  DiskImage image;
  // Files that no name points to at the end are left out, whatever was written to them.
  for (const auto& [name, file] : names) image[name] = files[static_cast<std::size_t>(file)];
  return image;
}

DiskRecorder::DiskRecorder(const fs::path& directory) : directory_(Normal(directory.string())) {
  for (const auto& [name, bytes] : ReadDiskImage(directory_)) {
    // The number given here is also the file's index in start_files, so the two lines must stay in
    // step. With two files at the start, the first new one gets number 2.
    history_.start_names[name] = next_file_++;
    history_.start_files.push_back(bytes);
  }
  names_ = history_.start_names;
  SetFileChangeObserver(this);
}

DiskRecorder::~DiskRecorder() {
  // After Finish the observer is already cleared, and clearing it again here could remove one
  // installed since.
  if (recording_) SetFileChangeObserver(nullptr);
}

void DiskRecorder::Refuse(std::function<bool(const FileChange&)> refuse, int error) {
  refuse_ = std::move(refuse);
  refuse_error_ = error;
}

DiskHistory DiskRecorder::Finish() {
  // A temporary made by the last reported change is still unnamed; without this it would show up
  // below as on disk but not in the history.
  NameTheTemporary();
  recording_ = false;
  SetFileChangeObserver(nullptr);
  const DiskImage played = history_.Apply([](std::size_t) { return OpFate::kApplied; });
  const DiskImage real = ReadDiskImage(directory_);
  for (const auto& [name, bytes] : real) {
    const auto found = played.find(name);
    if (found == played.end()) history_.problems.push_back(name + " is on disk but not in the history");
    if (found != played.end() && found->second != bytes) history_.problems.push_back(name + " differs");
  }
  for (const auto& [name, bytes] : played) {
    if (real.count(name) == 0) history_.problems.push_back(name + " is in the history but not on disk");
  }
  return history_;
}

// Runs before the change is made, so the disk still shows the result of the one before. The
// temporary is named before the count goes up: if mkostemp was change 3, its link op is logged
// when change 4 is reported but still carries 3.
int DiskRecorder::BeforeFileChange(const FileChange& change) {
  NameTheTemporary();
  ++history_.changes;
  // A refused change has taken a number but leaves no op, and returning before Record keeps names_
  // as the disk has it.
  if (refuse_ && refuse_(change)) return refuse_error_;
  // For these two kinds the path is compared as the directory itself, not as a file inside it. A
  // file made without a name adds no op.
  if (change.kind == FileChangeKind::kSyncDirectory || change.kind == FileChangeKind::kCreateUnnamed) {
    if (Normal(change.path) != directory_) {
      history_.problems.push_back("a change in another directory: " + std::string(change.path));
    } else if (change.kind == FileChangeKind::kSyncDirectory) {
      history_.ops.push_back({.kind = DiskOp::Kind::kSyncDirectory, .change = history_.changes});
    }
    // Zero lets the change go ahead; a problem is noted without disturbing the run.
    return 0;
  }
  const std::optional<std::string> name = NameInDirectory(change.path);
  if (!name) {
    history_.problems.push_back("a change outside the directory: " + std::string(change.path));
    return 0;
  }
  Record(change, *name);
  return 0;
}

void DiskRecorder::Record(const FileChange& change, const std::string& name) {
  DiskOp op{.change = history_.changes, .name = name};
  switch (change.kind) {
    case FileChangeKind::kCreate:
    case FileChangeKind::kCreateEmpty:
      // Creating a name that is already held makes no new file: kCreateEmpty then becomes a
      // truncate to the default offset 0, and kCreate logs nothing.
      if (names_.count(name) == 0) {
        op.kind = DiskOp::Kind::kLink;
        op.file = names_[name] = next_file_++;
      } else if (change.kind == FileChangeKind::kCreateEmpty) {
        op.kind = DiskOp::Kind::kTruncate;  // O_TRUNC of the file that has the name
        op.file = FileNamed(name);
      } else {
        return;
      }
      break;
    case FileChangeKind::kCreateTemporary:
      // The real name is not known until mkostemp has run, so the pattern waits for the next
      // report or Finish.
      temporary_pattern_ = name;
      return;
    case FileChangeKind::kWrite:
    case FileChangeKind::kTruncate:
    case FileChangeKind::kSync:
      op.kind = change.kind == FileChangeKind::kWrite      ? DiskOp::Kind::kWrite
                : change.kind == FileChangeKind::kTruncate ? DiskOp::Kind::kTruncate
                                                           : DiskOp::Kind::kSyncFile;
      op.file = FileNamed(name);
      // For a truncate this is the new length.
      op.offset = change.offset;
      op.bytes = std::string(change.bytes);
      break;
    case FileChangeKind::kRename: {
      const std::optional<std::string> new_name = NameInDirectory(change.new_path);
      if (!new_name) {
        history_.problems.push_back("a rename out of the directory: " + std::string(change.new_path));
        return;
      }
      op.kind = DiskOp::Kind::kRename;
      op.new_name = *new_name;
      // The number moves with the name. If file 2 is renamed onto a name held by file 0, that name
      // now means 2, and later writes to it are logged against file 2.
      names_[*new_name] = FileNamed(name);
      names_.erase(name);
      break;
    }
    case FileChangeKind::kDelete:
      op.kind = DiskOp::Kind::kUnlink;
      names_.erase(name);
      break;
    case FileChangeKind::kSetMode:
    case FileChangeKind::kCreateUnnamed:
    case FileChangeKind::kSyncDirectory:
      return;
  }
  // A file the history does not hold: FileNamed has said so.
  if ((op.ChangesData() || op.kind == DiskOp::Kind::kSyncFile) && op.file < 0) return;
  history_.ops.push_back(std::move(op));
}

// mkostemp has made the temporary since the last report: its name is the one
// new name in the directory that fits the pattern.
void DiskRecorder::NameTheTemporary() {
  if (!temporary_pattern_) return;
  // Prefix and length are taken before the reset destroys the pattern, which must be at least six
  // characters long. "tab.XXXXXX" gives the prefix "tab." and length 10.
  const std::string prefix = temporary_pattern_->substr(0, temporary_pattern_->size() - kTemporarySuffixLength);
  const std::size_t length = temporary_pattern_->size();
  temporary_pattern_.reset();
  for (const auto& entry : fs::directory_iterator(directory_)) {
    const std::string name = entry.path().filename().string();
    // Names already held are passed over, so an older temporary of the same pattern is not taken
    // for the new one.
    if (name.size() == length && name.starts_with(prefix) && names_.count(name) == 0) {
      names_[name] = next_file_;
      history_.ops.push_back(
          {.kind = DiskOp::Kind::kLink, .change = history_.changes, .file = next_file_++, .name = name});
      return;
    }
  }
}

// The -1 for an unknown name makes Record leave out a write, truncate or file flush, after the
// problem is noted here.
int DiskRecorder::FileNamed(const std::string& name) {
  const auto found = names_.find(name);
  if (found != names_.end()) return found->second;
  history_.problems.push_back("a change to " + name + ", which the history does not hold");
  return -1;
}

std::optional<std::string> DiskRecorder::NameInDirectory(std::string_view path) const {
  const fs::path p = Normal(path);
  // Only direct children match; a file in a subdirectory counts as outside.
  if (p.parent_path() != directory_) return std::nullopt;
  return p.filename().string();
}

}  // namespace pollwick::test_support
