// The poll's voter, tally and journal files as the check reads them.
#include "booth/tools/check_poll_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "booth/config/booth_polls.h"
#include "booth/store/little_endian.h"
#include "booth/store/poll_damage.h"
#include "booth/store/poll_file_names.h"
#include "booth/store/vote_journal.h"
#include "booth/store/voter_records.h"
#include "booth/tools/check_printout.h"
#include "platform/files/files.h"
#include "platform/files/platform_file.h"

namespace pollwick {

namespace {

// A lock file of the door's user that others may open, as older runs made
// them: the door's voter check takes their rights away, and says so first.
void NoteLockOthersMayOpen(const std::string& base, Findings& report) {
  const std::string path = ResolvePath(LockFileName(base));
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & S_IRWXO) == 0) return;
  report.Note(LockOpenToOthersNote("lock file", path));
}

// What the run that finds the journal does with it, for the sysop.
std::string JournalSettlingNote(const std::string& name, const JournalReading& reading) {
  switch (reading.kind) {
    case JournalReading::Kind::kTorn:
      return "journal " + name +
             ": cut short while it was written, before the poll's files changed; the next run's "
             "voter check removes it";
    case JournalReading::Kind::kVote:
      if (reading.vote->refused) {
        return "journal " + name +
               ": a vote that failed and could not be undone at once; the next run's voter check undoes it, and the "
               "counts below are before that";
      }
      return "journal " + name +
             ": a vote a run left half-recorded when it died; the next run's voter check settles it (keeps the vote "
             "when its record is whole, else puts the counts and records back), and the counts below are before that";
    case JournalReading::Kind::kChange:
    case JournalReading::Kind::kUnknown:
      break;
  }
  return "journal " + name +
         ": a changed vote a run left half-made when it died; the next run's voter check puts the old vote back, and "
         "the counts below are before that";
}

// A file the check could not open: "not there yet" only when it is not there.
void ReportUnopened(const std::string& what, const std::string& name, const std::string& path, Findings& report) {
  if (PathExists(path)) {
    report.Note(what + " " + name + ": there, but this user cannot read it");
  } else {
    report.Ok(what + " " + name + ": not there yet");
  }
}

}  // namespace

// The journal as the door's voter check reads it (read, never settled), then
// what the voter check says of damaged files, under a shared lock when the
// poll has a lock file. False when the journal stops the poll: a fault of a
// single poll; in a booth (booth_poll) the poll is closed, as the door says.
bool CheckPollDamage(const std::string& base, Findings& report, const BoothPoll* booth_poll) {
  NoteLockOthersMayOpen(base, report);
  const PlatformFile lock("lock file", ResolvePath(LockFileName(base)), PlatformFile::Mode::kReadIfPresent);
  if (lock.IsOpen() && !lock.LockSharedUntilSignal()) return true;
  const std::string journal_path = ResolvePath(JournalFileName(base));
  const PlatformFile journal("journal file", journal_path, PlatformFile::Mode::kReadIfPresent);
  if (journal.IsOpen()) {
    const JournalReading reading = ReadJournal(journal.ReadAt(0, kMostJournalBytes));
    if (reading.kind == JournalReading::Kind::kUnknown) {
      if (booth_poll == nullptr) {
        report.Fault(UnknownJournalText(journal_path, reading));
      } else {
        BoothPoll closed = *booth_poll;
        closed.closed_reason = UnknownJournalText(journal_path, reading);
        report.Note(ClosedPollNote(closed));
      }
      return false;
    }
    if (!JournalFitsPollFiles(base, reading)) {
      report.Note("journal " + journal_path +
                  ": reaches past the ends of the voter and tally files, so no vote on them wrote it; the next run's "
                  "voter check removes it as torn and leaves the files as they are");
      for (const std::string& damage : FindPollDamage(base)) report.Note(damage);
      return true;
    }
    report.Note(JournalSettlingNote(journal_path, reading));
    if (reading.kind != JournalReading::Kind::kTorn && !reading.kind_byte_agrees) {
      report.Note(JournalKindNote(journal_path, reading));
    }
  }
  for (const std::string& damage : FindPollDamage(base)) report.Note(damage);
  return true;
}

// The counts and records as they stand (under a shared lock when the poll
// has a lock file, so no vote is seen half-way), without the rollback the
// door's voter check would make first.
void CheckPollFiles(const std::string& base, const std::vector<std::string>& items, Findings& report) {
  const PlatformFile lock("lock file", ResolvePath(LockFileName(base)), PlatformFile::Mode::kReadIfPresent);
  if (lock.IsOpen() && !lock.LockSharedUntilSignal()) return;
  const std::string voter_path = ResolvePath(VoterFileName(base));
  const std::string tally_path = ResolvePath(TallyFileName(base));
  const PlatformFile voters("voter file", voter_path, PlatformFile::Mode::kReadIfPresent);
  const PlatformFile tally("tally file", tally_path, PlatformFile::Mode::kReadIfPresent);
  if (voters.IsOpen()) {
    report.Ok("voter file " + VoterFileName(base) + ": " + std::to_string(VoterRecordCount(voters.Size())) +
              " records");
  } else {
    ReportUnopened("voter file", VoterFileName(base), voter_path, report);
  }
  if (!tally.IsOpen()) {
    ReportUnopened("tally file", TallyFileName(base), tally_path, report);
  } else {
    const std::string bytes = tally.ReadAt(0, items.size() * kInt16Size);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::size_t at = i * kInt16Size;
      const int count = at + kInt16Size <= bytes.size() ? DecodeInt16(std::string_view(bytes).substr(at)) : 0;
      report.Ok("tally file " + TallyFileName(base) + ", choice " + std::to_string(i + 1) + " (" +
                ShownText(items[i].substr(1, items[i].size() - 2)) + "): " + std::to_string(count) + " votes");
    }
  }
}

}  // namespace pollwick
