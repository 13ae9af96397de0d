// The checks before the ballot, in the order the recording needs the files:
// lock, voter file, tally file, journal, the four reports, then the web page
// and JSON.
#include "booth/caller/vote_path_checks.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "booth/reports/report_files.h"
#include "booth/store/poll_file_names.h"
#include "booth/web/web_publish.h"
#include "platform/base/fatal_error.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"
#include "platform/files/trusted_path.h"
#include "platform/os/sysop_findings.h"

namespace pollwick {

namespace {

// The directories shown to take a new file: each is tried once, whatever
// number of the poll's files and reports lie in it (where their writes land,
// through the links the trust rule accepts), and a directory that does not
// is one fault, however many files it was to hold.
class NewFileCheck {
 public:
  NewFileCheck(Findings& findings, WriteProbe probe) : findings_(findings), probe_(probe) {}
  void Check(const std::string& what, const std::string& path) {
    const std::string ok = what + " " + path + ": not there yet; its directory takes a new file";
    std::string directory;
    try {
      const TrustedTarget target(what, path);
      // A directory never reached is no directory shown to take a file.
      directory = target.Error() == 0 ? target.DirectoryPath() : "";
      for (const Tried& done : done_) {
        if (directory.empty() || done.directory != directory) continue;
        if (done.takes_new_file) findings_.Ok(ok);
        return;
      }
      if (probe_ == WriteProbe::kByOpening) {
        CheckDirectoryTakesNewFile(what, path);
      } else if (const int error = WriteAccessError(what, path); error != 0) {
        throw DoorFailure("cannot create a file for the " + what + " " + path + ": " + std::strerror(error));
      }
    } catch (const DoorFailure& failure) {
      done_.push_back({directory, false});
      findings_.Fault(failure.what());
      return;
    }
    done_.push_back({directory, true});
    findings_.Ok(ok);
  }
  Findings& findings() { return findings_; }
  WriteProbe probe() const { return probe_; }

 private:
  struct Tried {
    std::string directory;
    bool takes_new_file;
  };
  Findings& findings_;
  WriteProbe probe_;
  std::vector<Tried> done_;
};

// An existing file must open for writing; a missing one must be creatable.
void CheckWritable(const std::string& what, const std::string& path, NewFileCheck& new_files) {
  try {
    if (!WrittenFileExists(what, path)) {
      new_files.Check(what, path);
      return;
    }
    if (new_files.probe() == WriteProbe::kByOpening) {
      const PlatformFile file(what, path, PlatformFile::Mode::kReadWrite);
    } else if (const int error = WriteAccessError(what, path); error != 0) {
      throw DoorFailure("cannot open " + what + " " + path + ": " + std::strerror(error));
    }
  } catch (const DoorFailure& failure) {
    new_files.findings().Fault(failure.what());
    return;
  }
  new_files.findings().Ok(what + " " + path + ": there, and can be written");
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

// The poll's own files are written where they lie: their owners must be
// ones the door trusts.
constexpr WrittenPath::Use kInPlace = WrittenPath::Use::kWrittenInPlace;

std::vector<PollPath> PathsTheVoteWrites(const PollConfig& config, const std::string& web_directory) {
  const std::string base = config.FilesBase();
  std::vector<PollPath> paths = {
      {{"lock file", ResolvePath(LockFileName(base)), kInPlace}, Use::kOpened},
      {{"voter file", ResolvePath(VoterFileName(base)), kInPlace}, Use::kOpened},
      {{"tally file", ResolvePath(TallyFileName(base)), kInPlace}, Use::kOpened},
      {{"journal file", ResolvePath(JournalFileName(base)), kInPlace}, Use::kMadeAnew},
  };
  // The answers callers add are appended where they lie, like the voter file.
  if (config.Options.writein) {
    paths.push_back({{"added answers file", ResolvePath(AnswerFileName(base)), kInPlace}, Use::kOpened});
  }
  for (const ReportPath& report : ReportPaths(config)) {
    paths.push_back({{"report", ResolveReportPath(report)}, Use::kMadeAnew});
  }
  AddWebFiles(paths, web_directory, config.BaseName);
  return paths;
}

void CheckAll(const std::vector<PollPath>& paths, Findings& findings, WriteProbe probe = WriteProbe::kByOpening) {
  NewFileCheck new_files(findings, probe);
  for (const PollPath& path : paths) {
    const WrittenPath& written = path.written;
    if (path.use == Use::kMadeAnew) {
      new_files.Check(written.what, written.path);
    } else {
      CheckWritable(written.what, written.path, new_files);
    }
  }
}

// The paths, or the fault of an empty report line.
std::optional<std::vector<PollPath>> Paths(const PollConfig& config, const std::string& web_directory,
                                           Findings& findings) {
  try {
    return PathsTheVoteWrites(config, web_directory);
  } catch (const DoorFailure& failure) {
    findings.Fault(failure.what());
    return std::nullopt;
  }
}

}  // namespace

void CheckPollPathsAreSafe(const PollConfig& config, const std::string& web_directory, Findings& findings) {
  const auto paths = Paths(config, web_directory, findings);
  if (!paths) return;
  std::vector<WrittenPath> written;
  for (const PollPath& path : *paths) written.push_back(path.written);
  // The ballot screens are read as the sysop's: a link or owner of anybody
  // else's is refused here, before the caller meets the poll.
  for (const char* extension : {".ans", ".asc"}) {
    written.push_back({"ballot screen", ResolvePath(config.FilesBase() + extension), WrittenPath::Use::kRead});
  }
  std::vector<std::string> open_directories;
  try {
    open_directories = CheckWrittenPaths(written);
  } catch (const FileSafetyFault& fault) {
    findings.Fault(fault.what());
    return;
  }
  for (const std::string& directory : open_directories) {
    findings.Note("directory " + directory +
                  " may be written by other users, who could put files of their own there; chmod go-w " + directory +
                  " keeps them out");
  }
}

void CheckVoteCanBeRecorded(const PollConfig& config, const std::string& web_directory, Findings& findings,
                            WriteProbe probe) {
  if (const auto paths = Paths(config, web_directory, findings)) CheckAll(*paths, findings, probe);
}

void CheckWebFilesCanBeWritten(const std::string& web_directory, const std::string& base_name) {
  std::vector<PollPath> paths;
  AddWebFiles(paths, web_directory, base_name);
  SysopFindings findings;
  CheckAll(paths, findings);
}

}  // namespace pollwick
