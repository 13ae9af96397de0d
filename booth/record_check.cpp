// The writability checks before the ballot, in the order the recording needs
// the files: lock, voter file, tally file, journal, the four reports, then
// the web page and JSON.
#include "booth/record_check.h"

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
// number of the poll's files and reports lie in it.
class NewFileCheck {
 public:
  void Check(const std::string& what, const std::string& path) {
    const std::string directory = DirectoryOf(path);
    for (const std::string& done : done_) {
      if (done == directory) return;
    }
    CheckDirectoryTakesNewFile(what, path);
    done_.push_back(directory);
  }

 private:
  static std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  }
  std::vector<std::string> done_;
};

// An existing file must open for writing; a missing one must be creatable.
void CheckWritable(const std::string& what, const FoundPath& found, NewFileCheck& new_files) {
  if (found.exists) {
    const PlatformFile file(what, found.path, PlatformFile::Mode::kReadWrite);
  } else {
    new_files.Check(what, found.path);
  }
}

// A file that is replaced by renaming a new one over it: a directory there
// would fail only after the vote, and a device would itself be replaced. Its
// directory must take the new file.
void CheckReplaceable(const std::string& what, const std::string& path, NewFileCheck& new_files) {
  if (PathExists(path) && !RegularFileSize(path)) {
    throw DoorFailure("cannot replace " + what + " " + path + ": not a regular file");
  }
  new_files.Check(what, path);
}

void CheckWebFiles(const std::string& web_directory, const std::string& base_name, NewFileCheck& new_files) {
  if (web_directory.empty()) return;
  CheckReplaceable("web page", WriteThroughTarget(WebPagePath(web_directory, base_name)), new_files);
  CheckReplaceable("web JSON", WriteThroughTarget(WebJsonPath(web_directory, base_name)), new_files);
}

}  // namespace

void CheckWebFilesCanBeWritten(const std::string& web_directory, const std::string& base_name) {
  NewFileCheck new_files;
  CheckWebFiles(web_directory, base_name, new_files);
}

void CheckVoteCanBeRecorded(const PollConfig& config, const std::string& web_directory) {
  const std::string& base = config.BaseName;
  NewFileCheck new_files;
  CheckWritable("lock file", FindPath(LockFileName(base)), new_files);
  CheckWritable("voter file", FindPath(VoterFileName(base)), new_files);
  CheckWritable("tally file", FindPath(TallyFileName(base)), new_files);
  new_files.Check("journal file", ResolvePath(JournalFileName(base)));
  for (const ReportPath& report : ReportPaths(config)) {
    CheckReplaceable("report", WriteThroughTarget(ResolveReportPath(report)), new_files);
  }
  CheckWebFiles(web_directory, base, new_files);
}

}  // namespace pollwick
