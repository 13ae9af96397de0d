// pollwick --check over a good poll and over each mistake a sysop makes, one
// fixture each: the lines marked note and fault, the last line, the exit
// code, and that the check changed no file. Then the same fixtures run by
// the door with a caller on a pty: the check's fault is the one the run ends
// with, and its notes are the notes the run gives, in the same order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

namespace fs = std::filesystem;

enum class Act { kNothing, kVote, kVotePlain, kAnyKey, kLeaveMenu };

struct Fixture {
  const char* label;
  void (*prepare)(const ScratchDir& dir, PollSetup& poll);
  std::string config;  // words of the command line; {DIR} stands for the run's directory
  Act act;             // what the caller does in the door's run
  // The check's note and fault lines ("note  ..." or "fault ..."), {DIR} as above.
  std::vector<std::string> marked;
  int door_exit;
  std::vector<std::string> environment{};  // NAME=value for both runs, {DIR} as above
  std::optional<std::string> device{};     // POLLWICK_COM1 in place of the caller's pty
  bool headless = false;                   // the door's run has no sysop's screen (the watch view's case)
  int check_only = 0;                      // the first marked lines are the check's own (what it did not do)
  // A drop file the BBS writes at the call, after the check: DOOR.SYS there for the door's run.
  const char* drop_file_at_call = nullptr;
};

void PrintTo(const Fixture& f, std::ostream* out) { *out << f.label; }

const std::vector<std::string> kSevenRows{"", "  The ballot", "", "", "", "  Choose below", ""};

void WriteScreens(const ScratchDir& dir, const std::string& base) {
  dir.WriteLines(base + ".ans", kSevenRows);
  dir.WriteLines(base + ".asc", kSevenRows);
}

void WritePoll(const ScratchDir& dir, PollSetup& poll) {
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", true));
}

void WithVotes(const ScratchDir& dir, const PollSetup& poll) {
  dir.Write(poll.VoterFile(), VoterFileBytes({{"Earlier Caller", "01-01-2000", 2}}));
  dir.Write(poll.TallyFile(), TallyBytes({0, 1}));
}

void GoodPoll(const ScratchDir& dir, PollSetup& poll) {
  WritePoll(dir, poll);
  WithVotes(dir, poll);
  WriteScreens(dir, poll.base_name);
}

void PollInNodeDirectory(const ScratchDir& dir, PollSetup& poll) {
  fs::create_directory(dir.PathOf("node1"));
  poll.drop_file = dir.PathOf("node1/DOOR.SYS");
  dir.WriteLines("node1/poll.cfg", poll.ConfigLines());
  dir.WriteLines("node1/DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", true));
  WriteScreens(dir, "node1/poll");
}

void MissingScreens(const ScratchDir& dir, PollSetup& poll) {
  WritePoll(dir, poll);
  WithVotes(dir, poll);
}

void BlankChoiceLine(const ScratchDir& dir, PollSetup& poll) {
  poll.choices = {"Yes", "", "No"};
  WritePoll(dir, poll);
  WriteScreens(dir, poll.base_name);
}

void EmptyBaseName(const ScratchDir& dir, PollSetup& poll) {
  poll.base_name = "";
  WritePoll(dir, poll);
}

// The BBS writes the drop file into NODE1 at each call; there is none yet.
void DropFileNotThereYet(const ScratchDir& dir, PollSetup& poll) {
  poll.drop_file = "NODE1/DOOR.SYS";
  GoodPoll(dir, poll);
  fs::create_directory(dir.PathOf("NODE1"));
}

void ConfigurationWithAByteOrderMark(const ScratchDir& dir, PollSetup& poll) {
  GoodPoll(dir, poll);
  dir.Write("poll.cfg", "\xEF\xBB\xBF" + CrLfLines(poll.ConfigLines()));
}

// A code page 437 letter, and a choice pasted in from a UTF-8 editor.
void Cp437ConfigurationWithAUtf8Choice(const ScratchDir& dir, PollSetup& poll) {
  poll.title = "Caf\x82 poll";
  poll.choices = {"Yes", "N\xC3\xB6"};
  GoodPoll(dir, poll);
}

// A caller without ANSI gets the plain screen, saved as UTF-8 with the mark.
void PlainScreenSavedAsUtf8WithAMark(const ScratchDir& dir, PollSetup& poll) {
  GoodPoll(dir, poll);
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", false));
  std::vector<std::string> rows = kSevenRows;
  rows[0] = "\xEF\xBB\xBF";
  rows[1] = "  The caf\xC3\xA9 ballot";
  dir.WriteLines("poll.asc", rows);
}

void ReportDirectoryMissing(const ScratchDir& dir, PollSetup& poll) {
  poll.tabulation_plain = "bulletins/results.txt";
  GoodPoll(dir, poll);
}

void ChoiceSavedAsUtf8(const ScratchDir& dir, PollSetup& poll) {
  poll.choices = {"Yes", "Nö"};
  GoodPoll(dir, poll);
}

void DamagedVoterFile(const ScratchDir& dir, PollSetup& poll) {
  GoodPoll(dir, poll);
  dir.Write(poll.VoterFile(), VoterFileBytes({{"Earlier Caller", "01-01-2000", 2}}) + "junk");
}

// A booth of the good poll and a second one, closed by a blank choice line.
void BoothWithAClosedPoll(const ScratchDir& dir, PollSetup& poll) {
  GoodPoll(dir, poll);
  PollSetup other = poll;
  other.base_name = "other";
  other.choices = {"Red", "", "Blue"};
  dir.WriteLines("other.cfg", other.ConfigLines());
}

// Both polls of a booth name the same files.
void BoothSharingFiles(const ScratchDir& dir, PollSetup& poll) {
  GoodPoll(dir, poll);
  dir.WriteLines("other.cfg", poll.ConfigLines());
}

void TallScreens(const ScratchDir& dir, PollSetup& poll) {
  GoodPoll(dir, poll);
  std::vector<std::string> rows = kSevenRows;
  rows.insert(rows.end(), {"  three", "  more", "  rows"});
  dir.WriteLines("poll.ans", rows);
  dir.WriteLines("poll.asc", rows);
}

// A lock file an older door made for anybody to open.
void LockOthersMayOpen(const ScratchDir& dir, PollSetup& poll) {
  GoodPoll(dir, poll);
  dir.Write("poll.lck", "");
  fs::permissions(dir.PathOf("poll.lck"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

void EmptyDropFile(const ScratchDir& dir, PollSetup& poll) {
  GoodPoll(dir, poll);
  dir.Write("DOOR.SYS", "");
}

void WatchDirectoryOpenToOthers(const ScratchDir& dir, PollSetup& poll) {
  GoodPoll(dir, poll);
  fs::create_directory(dir.PathOf("watch"));
  fs::permissions(dir.PathOf("watch"), fs::perms::all);
}

void BadClosingDate(const ScratchDir& dir, PollSetup& poll) {
  poll.option_line = "writein closes=2027-02-30";
  GoodPoll(dir, poll);
}

void LineFiveNotOptions(const ScratchDir& dir, PollSetup& poll) {
  poll.option_line = "reserved: writein closes=2027-02-30";
  GoodPoll(dir, poll);
}

void LevelLineWithoutNumber(const ScratchDir& dir, PollSetup& poll) {
  poll.option_line = "LEVEL=5";
  GoodPoll(dir, poll);
  std::vector<std::string> drop = DoorSysLines("COM1:", "JANE DOE", "Hometown", true);
  drop[14] = "N/A";
  dir.WriteLines("DOOR.SYS", drop);
}

void AddedAnswerTakesAConfiguredNumber(const ScratchDir& dir, PollSetup& poll) {
  poll.option_line = "writein";
  poll.choices = {"Yes", "No", "Maybe"};
  GoodPoll(dir, poll);
  dir.Write("poll.add", "3\t01-01-2000\tEarlier Caller\tPerhaps\r\n");
}

void WriteInPollWithAnAnswer(const ScratchDir& dir, PollSetup& poll) {
  poll.option_line = "writein";
  GoodPoll(dir, poll);
  dir.Write("poll.add", "3\t01-01-2000\tEarlier Caller\tEh\r\n");
}

void WriteInPollOfTenChoices(const ScratchDir& dir, PollSetup& poll) {
  poll.option_line = "writein";
  poll.choices = {"Yes", "No", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10"};
  GoodPoll(dir, poll);
}

// The poll's records both in the directory the door runs in and beside its
// configuration in poll/.
void RecordsInTwoDirectories(const ScratchDir& dir, PollSetup& poll) {
  fs::create_directory(dir.PathOf("poll"));
  dir.WriteLines("poll/poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", true));
  WithVotes(dir, poll);
  dir.Write("poll/" + poll.VoterFile(), VoterFileBytes({{"Other Caller", "01-01-2000", 1}}));
  WriteScreens(dir, "poll/poll");
}

// The poll's records beside its configuration in poll/; where the door
// runs, only a lock file an earlier run left.
void LockFileAloneWhereTheDoorRuns(const ScratchDir& dir, PollSetup& poll) {
  fs::create_directory(dir.PathOf("poll"));
  dir.WriteLines("poll/poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", true));
  dir.Write("poll/" + poll.VoterFile(), VoterFileBytes({{"Other Caller", "01-01-2000", 1}}));
  dir.Write("poll/" + poll.TallyFile(), TallyBytes({1, 0}));
  WriteScreens(dir, "poll/poll");
  dir.Write("poll.lck", "");
}

// Configuration line 1 names a file of no node; the run's drop file is a
// DORINFO named on the command line, and line 2 says DOOR.SYS.
void DropFileOnTheCommandLine(const ScratchDir& dir, PollSetup& poll) {
  poll.drop_file = "C:\\NODES\\PLACEHOLDER";
  GoodPoll(dir, poll);
  fs::remove(dir.PathOf("DOOR.SYS"));
  fs::create_directory(dir.PathOf("node2"));
  dir.WriteLines("node2/DORINFO1.DEF", DorInfoLines("JANE", "DOE", "Hometown", true));
}

// A change of the earlier caller's vote (2 to 1) a run of an earlier door
// left half-made (the fixture's journal, of the kind without the voter
// file's length), with its kind byte scrambled: it is still rolled back.
void JournalKindByteScrambled(const ScratchDir& dir, PollSetup& poll) {
  GoodPoll(dir, poll);
  std::string journal = FixtureBytes("change_journal_kind_2", "poll.jnl").value_or("");
  if (journal.size() > 3) journal[3] = '7';
  dir.Write(poll.VoterFile(), VoterFileBytes({{"Earlier Caller", "02-02-2000", 1}}));
  dir.Write(poll.TallyFile(), TallyBytes({1, 0}));
  dir.Write("poll.jnl", journal);
}

void JournalOfNoKnownKind(const ScratchDir& dir, PollSetup& poll) {
  GoodPoll(dir, poll);
  dir.Write("poll.jnl", "PWJ9" + std::string(60, '\x01'));
}

// A booth of the good poll and a second one whose journal is of no known
// kind: that poll alone is closed, in the door's words.
void BoothPollWithAJournalOfNoKnownKind(const ScratchDir& dir, PollSetup& poll) {
  GoodPoll(dir, poll);
  PollSetup other = poll;
  other.base_name = "other";
  dir.WriteLines("other.cfg", other.ConfigLines());
  WithVotes(dir, other);
  WriteScreens(dir, other.base_name);
  dir.Write("other.jnl", "PWJ9" + std::string(60, '\x01'));
}

// A vote that failed and could not be undone: its journal is marked refused,
// and the next run undoes the vote although its record reads whole.
void JournalOfAVoteThatCouldNotBeUndone(const ScratchDir& dir, PollSetup& poll) {
  GoodPoll(dir, poll);
  VoteJournalFields journal;
  journal.tally_existed = true;
  journal.tally_length = 4;
  journal.tally_before = TallyBytes({0, 1});
  journal.voter_length = kRecordBytes;
  journal.record_offset = kRecordBytes;
  journal.new_record = VoterFileBytes({{"Failed Caller", "02-02-2000", 1}});
  journal.refused = true;
  dir.Write(poll.VoterFile(), VoterFileBytes({{"Earlier Caller", "01-01-2000", 2}}) + journal.new_record);
  dir.Write(poll.TallyFile(), TallyBytes({1, 1}));
  dir.Write("poll.jnl", VoteJournalBytes(journal));
}

// A vote that added an answer, failed and could not be undone (its journal
// marked refused), its journal's kind byte scrambled: the next run takes
// back the record, the count and the answer.
void WriteInJournalKindByteScrambled(const ScratchDir& dir, PollSetup& poll) {
  poll.option_line = "writein";
  GoodPoll(dir, poll);
  WriteInJournalFields journal;
  journal.vote.tally_existed = true;
  journal.vote.tally_length = 4;
  journal.vote.tally_before = TallyBytes({0, 1});
  journal.vote.voter_length = kRecordBytes;
  journal.vote.record_offset = kRecordBytes;
  journal.vote.new_record = VoterFileBytes({{"Cut Caller", "02-02-2000", 3}});
  journal.vote.refused = true;
  journal.answer_line = "3\t02-02-2000\tCut Caller\tEh\r\n";
  std::string bytes = WriteInJournalBytes(journal);
  bytes[3] = '7';
  dir.Write(poll.VoterFile(), VoterFileBytes({{"Earlier Caller", "01-01-2000", 2}}) + journal.vote.new_record);
  dir.Write(poll.TallyFile(), TallyBytes({0, 1, 1}));
  dir.Write("poll.add", journal.answer_line);
  dir.Write("poll.jnl", bytes);
}

const std::string kNoScreen = "note  no ballot screen poll.asc in {DIR}";

const Fixture kFixtures[] = {
    {"GoodPoll", GoodPoll, "poll.cfg", Act::kVote, {}, 0},
    {"JournalKindByteScrambled",
     JournalKindByteScrambled,
     "poll.cfg",
     Act::kVote,
     {"note  journal poll.jnl: a changed vote a run left half-made when it died; the next run's voter check puts the "
      "old vote back, and the counts below are before that",
      "note  journal poll.jnl: kind byte 0x37 read as a changed vote"},
     0,
     {},
     {},
     false,
     1},
    {"WriteInJournalKindByteScrambled",
     WriteInJournalKindByteScrambled,
     "poll.cfg",
     Act::kVote,
     {"note  journal poll.jnl: a vote that adds an answer, failed and could not be undone at once; the next run's "
      "voter check takes back both, and the counts below are before that",
      "note  journal poll.jnl: kind byte 0x37 read as a vote that adds an answer"},
     0,
     {},
     {},
     false,
     1},
    {"JournalOfNoKnownKind",
     JournalOfNoKnownKind,
     "poll.cfg",
     Act::kNothing,
     {"fault journal poll.jnl (kind byte 0x39) checks as no kind of journal this door knows: written by a newer "
      "version, or damaged; the poll is left as it is: run the version that wrote it, or back up the poll's files and "
      "remove the journal"},
     10},
    {"BoothPollWithAJournalOfNoKnownKind",
     BoothPollWithAJournalOfNoKnownKind,
     "poll.cfg other.cfg",
     Act::kLeaveMenu,
     {"note  config file other.cfg, journal other.jnl (kind byte 0x39) checks as no kind of journal this door "
      "knows: written by a newer version, or damaged; the poll is left as it is: run the version that wrote it, or "
      "back up the poll's files and remove the journal; the poll is closed"},
     0},
    {"JournalOfAVoteThatCouldNotBeUndone",
     JournalOfAVoteThatCouldNotBeUndone,
     "poll.cfg",
     Act::kVote,
     {"note  journal poll.jnl: a vote that failed and could not be undone at once; the next run's voter check undoes "
      "it, and the counts below are before that"},
     0,
     {},
     {},
     false,
     1},
    {"StartedInAnotherDirectoryThanThePoll",
     PollInNodeDirectory,
     "{DIR}/node1/poll.cfg",
     Act::kVote,
     {"note  starting a new poll in {DIR}/node1, beside the config file, not in the current directory {DIR}"},
     0},
    {"RecordsInTwoDirectories",
     RecordsInTwoDirectories,
     "poll/poll.cfg",
     Act::kNothing,
     {"fault poll poll has files in {DIR} and in {DIR}/poll: keep one"},
     10},
    {"LockFileAloneWhereTheDoorRuns",
     LockFileAloneWhereTheDoorRuns,
     "poll/poll.cfg",
     Act::kVote,
     {"note  lock file poll.lck in {DIR} is the only file of the poll there, which does not make it the poll's "
      "directory: the poll's files are in {DIR}/poll, beside the config file"},
     0},
    {"DropFileOnTheCommandLine",
     DropFileOnTheCommandLine,
     "poll.cfg /d:node2/DORINFO1.DEF",
     Act::kVote,
     {"note  drop file node2/DORINFO1.DEF (/d:node2/DORINFO1.DEF): read as kind 2 (DORINFO) by its name; "
      "configuration line 2 says 1"},
     0},
    {"DropFileNamedAsAPoll",
     GoodPoll,
     "poll.cfg DOOR.SYS",
     Act::kVote,
     {"note  DOOR.SYS on the command line is a drop file, not a poll; use /D:DOOR.SYS"},
     0},
    {"MissingBallotScreens", MissingScreens, "poll.cfg", Act::kVote, {kNoScreen}, 0},
    {"LockFileOthersMayOpen",
     LockOthersMayOpen,
     "poll.cfg",
     Act::kVote,
     {"note  lock file poll.lck: other users may open it, and a read lock of theirs would hold every node; the door "
      "takes their rights away (chmod o-rwx)"},
     0},
    {"BlankChoiceLine",
     BlankChoiceLine,
     "poll.cfg",
     Act::kAnyKey,
     {"fault config file poll.cfg, line 16: a blank choice line among the choices"},
     0},
    {"EmptyBaseName",
     EmptyBaseName,
     "poll.cfg",
     Act::kAnyKey,
     {"fault config file poll.cfg, line 8: the base name of the poll's files is empty"},
     0},
    {"BadClosingDate",
     BadClosingDate,
     "poll.cfg",
     Act::kAnyKey,
     {"fault config file poll.cfg, line 5: closes=2027-02-30: the closing date must be a real date as YYYY-MM-DD"},
     0},
    {"LineFiveNotAnOptionLine", LineFiveNotOptions, "poll.cfg", Act::kVote, {}, 0},
    {"LevelLineWithoutANumber",
     LevelLineWithoutNumber,
     "poll.cfg",
     Act::kAnyKey,
     {"note  drop file DOOR.SYS: line 15 (security level) holds \"N/A\", no number: read as 0"},
     0},
    {"AddedAnswerTakesAConfiguredNumber",
     AddedAnswerTakesAConfiguredNumber,
     "poll.cfg",
     Act::kAnyKey,
     {"fault config file poll.cfg, line 17 (choice 3) and poll.add choice 3 (Perhaps) hold the same number; keep one "
      "of them"},
     0},
    {"WriteInPollWithAnAddedAnswer", WriteInPollWithAnAnswer, "poll.cfg", Act::kVote, {}, 0},
    {"WriteInPollOfTenChoices",
     WriteInPollOfTenChoices,
     "poll.cfg",
     Act::kVote,
     {"note  writein: callers cannot add an answer now: the poll has 10 choices"},
     0},
    {"DropFileNotThereYet",
     DropFileNotThereYet,
     "poll.cfg",
     Act::kVote,
     {"note  drop file NODE1/DOOR.SYS: not there yet (the BBS writes it at each call); the caller, the port and the "
      "time it gives are not checked"},
     0,
     {},
     {},
     false,
     1,
     "NODE1/DOOR.SYS"},
    {"ConfigurationWithAByteOrderMark",
     ConfigurationWithAByteOrderMark,
     "poll.cfg",
     Act::kVote,
     {"note  config file poll.cfg: starts with a UTF-8 byte-order mark; the mark is dropped"},
     0},
    {"Cp437ConfigurationWithAUtf8Choice",
     Cp437ConfigurationWithAUtf8Choice,
     "poll.cfg",
     Act::kVote,
     {"note  config file poll.cfg: read as code page 437 (not all of it is valid UTF-8), though line 16 reads as "
      "UTF-8 too; if text there was saved in UTF-8, callers see it as code page 437 letters: save the file wholly in "
      "UTF-8 or wholly in code page 437"},
     0},
    {"PlainScreenSavedAsUtf8WithAMark",
     PlainScreenSavedAsUtf8WithAMark,
     "poll.cfg",
     Act::kVotePlain,
     {"note  screen file poll.asc: starts with a UTF-8 byte-order mark; the mark is dropped",
      "note  screen file poll.asc: read as UTF-8 and shown in code page 437"},
     0},
    {"ReportDirectoryMissing",
     ReportDirectoryMissing,
     "poll.cfg",
     Act::kNothing,
     {"fault cannot create a file for the report bulletins/results.txt: No such file or directory"},
     10},
    {"ConfigurationSavedAsUtf8",
     ChoiceSavedAsUtf8,
     "poll.cfg",
     Act::kVote,
     {"note  config file poll.cfg: read as UTF-8; its title, footer and choices are shown and stored in code page 437"},
     0},
    {"WebDirectoryMissing",
     GoodPoll,
     "poll.cfg",
     Act::kNothing,
     {"fault cannot create a file for the web page {DIR}/web/poll.html: No such file or directory"},
     10,
     {"POLLWICK_WEB={DIR}/web"}},
    {"DamagedPollFiles",
     DamagedVoterFile,
     "poll.cfg",
     Act::kVote,
     {"note  voter file poll.log: its length, 56 bytes, is not a whole number of 52-byte records (1 records and 4 "
      "bytes)"},
     0},
    {"BoothWithAClosedPoll",
     BoothWithAClosedPoll,
     "poll.cfg other.cfg",
     Act::kLeaveMenu,
     {"note  config file other.cfg, line 16: a blank choice line among the choices; the poll is closed"},
     0},
    {"BoothPollsSharingTheirFiles",
     BoothSharingFiles,
     "poll.cfg other.cfg",
     Act::kNothing,
     {"fault config files poll.cfg and other.cfg name the same poll files (base name poll); each poll of a booth "
      "needs a base name of its own"},
     10},
    {"BallotScreensReachTheList",
     TallScreens,
     "poll.cfg",
     Act::kVote,
     {"note  callers with ANSI get poll.ans, 10 rows: the list of choices from row 8 overlaps it",
      "note  callers without ANSI get poll.asc, 10 rows: the list of choices from row 8 overlaps it"},
     0,
     {},
     {},
     false,
     2},
    {"EmptyDropFileIsLeftAlone",
     EmptyDropFile,
     "poll.cfg",
     Act::kNothing,
     {"note  drop file DOOR.SYS: empty: the door would delete it",
      "fault drop file DOOR.SYS: is empty; with a caller's line set (POLLWICK_COMn) the door never falls back to the "
      "local session (/L starts it)"},
     10,
     {},
     {},
     false,
     1},
    {"WatchDirectoryOthersCanWrite",
     WatchDirectoryOpenToOthers,
     "poll.cfg",
     Act::kVote,
     {"note  watch directory {DIR}/watch may be written by group or others: the door runs without the watch view"},
     0,
     {"POLLWICK_WATCH={DIR}/watch"},
     {},
     true},
    {"SerialDeviceMissing",
     GoodPoll,
     "poll.cfg",
     Act::kNothing,
     {"fault cannot open serial device /dev/ttyPOLLWICK9: No such file or directory"},
     10,
     {},
     "/dev/ttyPOLLWICK9"},
    {"TcpAddressWithoutPort",
     GoodPoll,
     "poll.cfg",
     Act::kNothing,
     {"fault caller's line tcp:localhost: malformed (expected tcp:HOST:PORT)"},
     10,
     {},
     "tcp:localhost"},
};

std::string WithDirectory(std::string text, const std::string& dir) {
  for (std::size_t at = text.find("{DIR}"); at != std::string::npos; at = text.find("{DIR}", at + dir.size())) {
    text.replace(at, 5, dir);
  }
  return text;
}

// Every entry under the directory with its size and modification time.
std::map<std::string, std::string> Snapshot(const ScratchDir& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    struct stat info {};
    lstat(entry.path().c_str(), &info);
    entries[fs::relative(entry.path(), dir.path()).string()] = std::to_string(info.st_size) + " " +
                                                               std::to_string(info.st_mtim.tv_sec) + "." +
                                                               std::to_string(info.st_mtim.tv_nsec);
  }
  return entries;
}

struct Checked {
  int exit_code;
  std::vector<std::string> marked;  // the note and fault lines, less their indent
  std::string last_line;
  std::string caller_got;
};

// The fixture's command line, its words apart.
std::vector<std::string> Words(const Fixture& f, const std::string& dir) {
  std::vector<std::string> words;
  std::istringstream line(WithDirectory(f.config, dir));
  for (std::string word; line >> word;) words.push_back(word);
  return words;
}

std::vector<std::string> Environment(const Fixture& f, const std::string& dir) {
  std::vector<std::string> environment;
  for (const std::string& variable : f.environment) environment.push_back(WithDirectory(variable, dir));
  return environment;
}

Checked RunCheck(const ScratchDir& dir, const Fixture& f) {
  const std::string run_dir = dir.path().string();
  std::vector<std::string> args{"--check"};
  for (const std::string& word : Words(f, run_dir)) args.push_back(word);
  DoorProcess check(
      dir, {.args = args, .caller = CallerLine::kPty, .device = f.device, .environment = Environment(f, run_dir)});
  Checked result{check.WaitExit(), {}, {}, {}};
  PumpUntilQuiet();
  std::string out = check.sysop().Received();
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());  // the pty's CR before each LF
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = out.substr(start, end - start);
    if (line.starts_with("  note ") || line.starts_with("  fault ")) result.marked.push_back(line.substr(2));
    result.last_line = line;
  }
  result.caller_got = check.caller().Received();
  EXPECT_EQ(check.Stderr(), "");
  return result;
}

// A Yes/No poll with the fixture's mistake.
void Prepare(const ScratchDir& dir, const Fixture& f) {
  PollSetup poll;
  poll.choices = {"Yes", "No"};
  f.prepare(dir, poll);
}

// The prompt empties the caller's type-ahead once it is shown, so a key sent
// as it arrives may be dropped: keys go until the door ends.
void PressKeysUntilTheEnd(DoorProcess& door, const std::string& key = "x") {
  constexpr int kTries = 20;
  for (int i = 0; i < kTries && !door.Ended(); ++i) {
    door.caller().Send(key);
    PumpFor(Milliseconds(250));
  }
}

class PollCheck : public ::testing::TestWithParam<Fixture> {};

TEST_P(PollCheck, MarksTheMistakeAndChangesNothing) {
  const Fixture& f = GetParam();
  ScratchDir dir;
  Prepare(dir, f);
  const std::string run_dir = dir.path().string();
  const auto before = Snapshot(dir);
  const Checked checked = RunCheck(dir, f);

  std::vector<std::string> expected;
  int faults = 0;
  for (const std::string& line : f.marked) {
    expected.push_back(WithDirectory(line, run_dir));
    faults += line.starts_with("fault") ? 1 : 0;
  }
  const int notes = static_cast<int>(f.marked.size()) - faults;
  EXPECT_EQ(checked.marked, expected);
  EXPECT_EQ(checked.last_line, std::to_string(faults) + (faults == 1 ? " fault, " : " faults, ") +
                                   std::to_string(notes) + (notes == 1 ? " note" : " notes"));
  EXPECT_EQ(checked.exit_code, faults > 0 ? 10 : 0);
  EXPECT_EQ(Printable(checked.caller_got), "") << "the check sent the caller's line something";
  EXPECT_EQ(Snapshot(dir), before);
}

// The door's own run of the fixture: what it says on standard error is what
// the check marked, line for line.
TEST_P(PollCheck, AgreesWithTheDoorsRun) {
  const Fixture& f = GetParam();
  ScratchDir dir;
  Prepare(dir, f);
  const std::string run_dir = dir.path().string();
  const Checked checked = RunCheck(dir, f);

  if (f.drop_file_at_call != nullptr) {
    dir.WriteLines(f.drop_file_at_call, DoorSysLines("COM1:", "JANE DOE", "Hometown", true));
  }
  DoorProcess door(dir, {.args = Words(f, run_dir),
                         .caller = CallerLine::kPty,
                         .sysop_pty = !f.headless,
                         .device = f.device,
                         .environment = Environment(f, run_dir)});
  if (f.act == Act::kVote && door.WaitForCaller(kBallotReady)) door.caller().Send("\r");
  if (f.act == Act::kVotePlain && door.WaitForCaller("Select a Number: ")) PressKeysUntilTheEnd(door, "1\r");
  if (f.act == Act::kAnyKey && door.WaitForCaller("Press a key")) PressKeysUntilTheEnd(door);
  if (f.act == Act::kLeaveMenu && door.WaitForCaller("press Q to leave: ")) PressKeysUntilTheEnd(door, "q");
  EXPECT_EQ(door.WaitExit(), f.door_exit);
  PumpUntilQuiet();

  std::string said;
  for (std::size_t i = static_cast<std::size_t>(f.check_only); i < checked.marked.size(); ++i) {
    said += "pollwick: " + checked.marked[i].substr(6) + "\n";
  }
  EXPECT_EQ(door.Stderr(), said);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PollCheck, ::testing::ValuesIn(kFixtures),
                         [](const auto& test) { return std::string(test.param.label); });

// The check opens every file for reading only and makes none, however many
// of the poll's files are there: seen by the system calls themselves.
TEST(PollCheckTrace, OpensNothingForWritingAndCreatesNothing) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  ScratchDir dir;
  ScratchDir trace_dir;
  PollSetup poll;
  poll.choices = {"Yes", "No"};
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Trace Caller", "Springfield", false));
  dir.Write(poll.VoterFile(), VoterFileBytes({{"SOMEONE", "01-01-2027", 1}}));
  dir.Write(poll.TallyFile(), TallyBytes({1, 0}));
  dir.Write("poll.lck", "");
  dir.WriteLines("poll.asc", {"Vote!"});
  for (const std::string& report : {poll.tabulation_ansi, poll.tabulation_plain, poll.log_ansi, poll.log_plain}) {
    dir.Write(report, "old report");
  }
  fs::create_directory(dir.PathOf("web"));
  dir.Write("web/poll.json", "{}");
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    before[entry.path().string()] =
        entry.is_regular_file() ? test_support::ReadBytes(entry.path().string()).value_or("") : "";
  }

  const std::string trace = trace_dir.PathOf("trace");
  DoorProcess check(
      dir, {.args = {"-f", "-qq", "-e", "trace=openat,open,creat", "-o", trace, kDoorBinary, "--check", "poll.cfg"},
            .program = "/usr/bin/strace",
            .caller = CallerLine::kPty,
            // The leak checker of a sanitizer build cannot run under a tracer.
            .environment = {"POLLWICK_WEB=" + dir.PathOf("web"), "LSAN_OPTIONS=detect_leaks=0"}});
  const int exit_code = check.WaitExit();
  const std::string calls = test_support::ReadBytes(trace).value_or("");
  if (calls.find("open") == std::string::npos) GTEST_SKIP() << "strace cannot trace here: " << check.Stderr();
  EXPECT_EQ(exit_code, 0) << check.sysop().Received();
  std::istringstream lines(calls);
  int opens = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("open") == std::string::npos && line.find("creat(") == std::string::npos) continue;
    ++opens;
    for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_TMPFILE", "creat("}) {
      EXPECT_EQ(line.find(flag), std::string::npos) << line;
    }
  }
  EXPECT_GT(opens, 5) << calls;
  std::map<std::string, std::string> after;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    after[entry.path().string()] =
        entry.is_regular_file() ? test_support::ReadBytes(entry.path().string()).value_or("") : "";
  }
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace pollwick::process_testing
