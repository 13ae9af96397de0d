// The writability checks before the ballot, in the order the recording needs
// the files: lock, voter file, tally file, journal, the four reports, then
// the web page and JSON.
#include "booth/record_check.h"

#include <functional>
#include <string>
#include <vector>

#include "booth/poll_files.h"
#include "booth/reports.h"
#include "booth/web_publish.h"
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

// A file that is replaced by renaming a new one over it: a directory there
// would fail only after the vote, and a device would itself be replaced. Its
// directory must take the new file. path_of gives its path (an empty report
// line is a fault of its own).
void CheckReplaceable(const std::string& what, const std::function<std::string()>& path_of, NewFileCheck& new_files) {
  std::string path;
  try {
    path = WriteThroughTarget(path_of());
  } catch (const DoorFailure& failure) {
    new_files.findings().Fault(failure.what());
    return;
  }
  if (PathExists(path) && !RegularFileSize(path)) {
    new_files.findings().Fault("cannot replace " + what + " " + path + ": not a regular file");
    return;
  }
  new_files.Check(what, path);
}

void CheckWebFiles(const std::string& web_directory, const std::string& base_name, NewFileCheck& new_files) {
  if (web_directory.empty()) return;
  CheckReplaceable(
      "web page", [&] { return WebPagePath(web_directory, base_name); }, new_files);
  CheckReplaceable(
      "web JSON", [&] { return WebJsonPath(web_directory, base_name); }, new_files);
}

// Where a fault ends the work at once.
class FirstFaultThrows final : public Findings {
 public:
  void Report(Mark mark, const std::string& text) override {
    if (mark == Mark::kFault) throw DoorFailure(text);
  }
};

}  // namespace

void CheckWebFilesCanBeWritten(const std::string& web_directory, const std::string& base_name) {
  FirstFaultThrows findings;
  NewFileCheck new_files(findings);
  CheckWebFiles(web_directory, base_name, new_files);
}

void CheckVoteCanBeRecorded(const PollConfig& config, const std::string& web_directory, Findings& findings) {
  const std::string& base = config.BaseName;
  NewFileCheck new_files(findings);
  CheckWritable("lock file", FindPath(LockFileName(base)), new_files);
  CheckWritable("voter file", FindPath(VoterFileName(base)), new_files);
  CheckWritable("tally file", FindPath(TallyFileName(base)), new_files);
  new_files.Check("journal file", ResolvePath(JournalFileName(base)));
  for (const ReportPath& report : ReportPaths(config)) {
    CheckReplaceable(
        "report", [&report] { return ResolveReportPath(report); }, new_files);
  }
  CheckWebFiles(web_directory, base, new_files);
}

}  // namespace pollwick
