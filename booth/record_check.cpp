// The writability checks before the ballot, in the order the recording needs
// the files: lock, voter file, tally file, journal, the four reports, then
// the web page and JSON.
#include "booth/record_check.h"

#include <string>

#include "booth/poll_files.h"
#include "booth/reports.h"
#include "booth/web_publish.h"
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

// A file that is replaced by renaming a new one over it: a directory there
// would fail only after the vote, and a device would itself be replaced.
void CheckReplaceable(const std::string& what, const std::string& path) {
  if (PathExists(path) && !RegularFileSize(path)) {
    throw DoorFailure("cannot replace " + what + " " + path + ": not a regular file");
  }
  CheckDirectoryTakesNewFile(what, path);
}

}  // namespace

void CheckWebFilesCanBeWritten(const std::string& web_directory, const std::string& base_name) {
  if (web_directory.empty()) return;
  CheckReplaceable("web page", WriteThroughTarget(WebPagePath(web_directory, base_name)));
  CheckReplaceable("web JSON", WriteThroughTarget(WebJsonPath(web_directory, base_name)));
}

void CheckVoteCanBeRecorded(const PollConfig& config, const std::string& web_directory) {
  const std::string& base = config.BaseName;
  CheckWritable("lock file", ResolvePath(LockFileName(base)));
  CheckWritable("voter file", ResolvePath(VoterFileName(base)));
  CheckWritable("tally file", ResolvePath(TallyFileName(base)));
  CheckDirectoryTakesNewFile("journal file", ResolvePath(JournalFileName(base)));
  for (const ReportPath& report : ReportPaths(config)) {
    CheckReplaceable("report", WriteThroughTarget(ResolveReportPath(report)));
  }
  CheckWebFilesCanBeWritten(web_directory, base);
}

}  // namespace pollwick
