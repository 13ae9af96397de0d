// The writability checks before the ballot, in the order the recording needs
// the files: lock, voter file, tally file, journal, then the four reports.
#include "booth/record_check.h"

#include <string>

#include "booth/poll_files.h"
#include "booth/reports.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"

namespace pollwick {

namespace {

// An existing file must open for writing; a missing one must be creatable.
void CheckWritable(const std::string& what, const std::string& path) {
  if (PathExists(path)) {
    const PlatformFile file(what, path, PlatformFile::Mode::kReadWrite);
  } else {
    CheckDirectoryTakesNewFile(what, path);
  }
}

}  // namespace

void CheckVoteCanBeRecorded(const PollConfig& config) {
  const std::string& base = config.BaseName;
  CheckWritable("lock file", ResolvePath(LockFileName(base)));
  CheckWritable("voter file", ResolvePath(VoterFileName(base)));
  CheckWritable("tally file", ResolvePath(TallyFileName(base)));
  CheckDirectoryTakesNewFile("journal file", ResolvePath(JournalFileName(base)));
  for (const ReportPath& report : ReportPaths(config)) {
    const std::string path = WriteThroughTarget(ResolveReportPath(report));
    // A report is replaced by renaming a new file over it: a directory there
    // would fail only after the vote, and a device would itself be replaced.
    if (PathExists(path) && !RegularFileSize(path)) {
      throw DoorFailure("cannot replace report " + path + ": not a regular file");
    }
    CheckDirectoryTakesNewFile("report", path);
  }
}

}  // namespace pollwick
