// The checks before the ballot, in the order the recording needs the files:
// lock, voter file, tally file, journal, the four reports, then the web page
// and JSON.
#include "booth/record_check.h"

#include <string>
#include <vector>

#include "booth/poll_files.h"
#include "booth/reports.h"
#include "booth/web_publish.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"
#include "platform/files/trusted_path.h"

namespace pollwick {

namespace {

// The directories shown to take a new file: each is tried once, whatever
// number of the poll's files and reports lie in it (where their writes land,
// through the links the trust rule accepts).
class NewFileCheck {
 public:
  void Check(const std::string& what, const std::string& path) {
    const TrustedTarget target(what, path);
    // A directory never reached is no directory shown to take a file.
    const std::string directory = target.Error() == 0 ? target.DirectoryPath() : "";
    for (const std::string& done : done_) {
      if (!directory.empty() && done == directory) return;
    }
    CheckDirectoryTakesNewFile(what, path);
    done_.push_back(directory);
  }

 private:
  std::vector<std::string> done_;
};

// An existing file must open for writing; a missing one must be creatable.
void CheckWritable(const std::string& what, const std::string& path, NewFileCheck& new_files) {
  if (WrittenFileExists(what, path)) {
    const PlatformFile file(what, path, PlatformFile::Mode::kReadWrite);
  } else {
    new_files.Check(what, path);
  }
}

// What a vote does with a file: opens it (creating it when missing), or puts
// a new file at its name (the journal is made anew for each vote; a report
// is replaced by a new file renamed over it).
enum class Use { kOpened, kMadeAnew };

struct PollPath {
  WrittenPath written;
  Use use;
};

// The web page and JSON (nothing without a web directory): replaced whole,
// as the reports are.
void AddWebFiles(std::vector<PollPath>& paths, const std::string& web_directory, const std::string& base_name) {
  if (web_directory.empty()) return;
  paths.push_back({{"web page", WebPagePath(web_directory, base_name)}, Use::kMadeAnew});
  paths.push_back({{"web JSON", WebJsonPath(web_directory, base_name)}, Use::kMadeAnew});
}

std::vector<PollPath> PathsTheVoteWrites(const PollConfig& config, const std::string& web_directory) {
  const std::string& base = config.BaseName;
  std::vector<PollPath> paths = {
      {{"lock file", ResolvePath(LockFileName(base))}, Use::kOpened},
      {{"voter file", ResolvePath(VoterFileName(base))}, Use::kOpened},
      {{"tally file", ResolvePath(TallyFileName(base))}, Use::kOpened},
      {{"journal file", ResolvePath(JournalFileName(base))}, Use::kMadeAnew},
  };
  for (const ReportPath& report : ReportPaths(config)) {
    paths.push_back({{"report", ResolveReportPath(report)}, Use::kMadeAnew});
  }
  AddWebFiles(paths, web_directory, base);
  return paths;
}

void CheckAll(const std::vector<PollPath>& paths) {
  NewFileCheck new_files;
  for (const PollPath& path : paths) {
    const WrittenPath& written = path.written;
    if (path.use == Use::kMadeAnew) {
      new_files.Check(written.what, written.path);
    } else {
      CheckWritable(written.what, written.path, new_files);
    }
  }
}

}  // namespace

void CheckPollPathsAreSafe(const PollConfig& config, const std::string& web_directory, const SysopNote& note) {
  std::vector<WrittenPath> written;
  for (const PollPath& path : PathsTheVoteWrites(config, web_directory)) written.push_back(path.written);
  for (const std::string& directory : CheckWrittenPaths(written)) {
    note("directory " + directory +
         " may be written by other users, who could replace the poll's files there; chmod go-w " + directory +
         " (or chmod +t) keeps them out");
  }
}

void CheckVoteCanBeRecorded(const PollConfig& config, const std::string& web_directory) {
  CheckAll(PathsTheVoteWrites(config, web_directory));
}

void CheckWebFilesCanBeWritten(const std::string& web_directory, const std::string& base_name) {
  std::vector<PollPath> paths;
  AddWebFiles(paths, web_directory, base_name);
  CheckAll(paths);
}

}  // namespace pollwick
