// The writability checks before the ballot, in the order the recording needs
// the files: lock, voter file, tally file, journal, then the four reports.
#include "booth/record_check.h"

#include <string>
#include <vector>

#include "booth/poll_files.h"
#include "booth/reports.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"

namespace pollwick {

namespace {

// The directories shown to take a new file: each is tried once, whatever
// number of the poll's files and reports lie in it, and a directory that
// does not is one fault, however many files it was to hold.
class NewFileCheck {
 public:
  explicit NewFileCheck(Findings& findings) : findings_(findings) {}
  void Check(const std::string& what, const std::string& path) {
    const std::string directory = DirectoryOf(path);
    for (const Tried& done : done_) {
      if (done.directory == directory) {
        if (done.takes_new_file) findings_.Ok(what + " " + path + ": not there yet; its directory takes a new file");
        return;
      }
    }
    bool takes = false;
    try {
      CheckDirectoryTakesNewFile(what, path);
      takes = true;
    } catch (const DoorFailure& failure) {
      done_.push_back({directory, false});
      findings_.Fault(failure.what());
      return;
    }
    done_.push_back({directory, takes});
    findings_.Ok(what + " " + path + ": not there yet; its directory takes a new file");
  }
  Findings& findings() { return findings_; }

 private:
  struct Tried {
    std::string directory;
    bool takes_new_file;
  };
  static std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  }
  Findings& findings_;
  std::vector<Tried> done_;
};

// An existing file must open for writing; a missing one must be creatable.
void CheckWritable(const std::string& what, const FoundPath& found, NewFileCheck& new_files) {
  if (!found.exists) {
    new_files.Check(what, found.path);
    return;
  }
  try {
    const PlatformFile file(what, found.path, PlatformFile::Mode::kReadWrite);
  } catch (const DoorFailure& failure) {
    new_files.findings().Fault(failure.what());
    return;
  }
  new_files.findings().Ok(what + " " + found.path + ": there, and can be written");
}

// A report is replaced by renaming a new file over it: a directory there
// would fail only after the vote, and a device would itself be replaced.
void CheckReport(const ReportPath& report, NewFileCheck& new_files) {
  std::string path;
  try {
    path = WriteThroughTarget(ResolveReportPath(report));
  } catch (const DoorFailure& failure) {
    new_files.findings().Fault(failure.what());
    return;
  }
  if (PathExists(path) && !RegularFileSize(path)) {
    new_files.findings().Fault("cannot replace report " + path + ": not a regular file");
    return;
  }
  new_files.Check("report", path);
}

}  // namespace

void CheckVoteCanBeRecorded(const PollConfig& config, Findings& findings) {
  const std::string& base = config.BaseName;
  NewFileCheck new_files(findings);
  CheckWritable("lock file", FindPath(LockFileName(base)), new_files);
  CheckWritable("voter file", FindPath(VoterFileName(base)), new_files);
  CheckWritable("tally file", FindPath(TallyFileName(base)), new_files);
  new_files.Check("journal file", ResolvePath(JournalFileName(base)));
  for (const ReportPath& report : ReportPaths(config)) CheckReport(report, new_files);
}

}  // namespace pollwick
