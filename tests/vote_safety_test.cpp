// What the door promises about the poll's files when things go wrong around a
// vote: faults found before the ballot, a file-size limit, a report that
// cannot be written after the vote and its rebuild with /R, reports behind
// symbolic links, temporaries of dead runs, and signals around the recording.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/door_process.h"
#include "tests/support/sysop_lines.h"

namespace pollwick::process_testing {
namespace {

using test_support::NewPollLine;
using test_support::NoScreenLine;

namespace fs = std::filesystem;

// The sysop votes for the first choice in local mode; waits for the thanks.
void VoteFirstChoice(DoorProcess& door) {
  ASSERT_TRUE(door.WaitForSysop(" No "));
  door.sysop().Send("\r");
  ASSERT_TRUE(door.WaitForSysop("Thank you for voting!"));
}

// The log row of a vote: choice fitted to 8, the 40-byte name field, two blanks, the date.
std::string LogRow(const std::string& name, int choice) {
  std::string field = name;
  field.resize(40, ' ');
  std::string number = std::to_string(choice);
  number.resize(8, ' ');
  return number + field + "  " + TodayDate() + "\r\n";
}

// Names in the directory that start with a dot: the door's temporaries.
std::vector<std::string> HiddenNames(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void ExpectOneLine(const std::string& error) {
  ASSERT_FALSE(error.empty());
  EXPECT_EQ(error.find('\n'), error.size() - 1) << "not one line: " << Printable(error);
}

// Each fault is found before the ballot is shown: exit 10, one line naming the
// file, nothing written, the caller never thanked.
TEST(VoteSafety, FaultsThatWouldLoseTheVoteAreFoundBeforeTheBallot) {
  const struct {
    const char* name;
    const char* directory;  // made inside the poll's directory
    const char* log_plain;  // the plain voting log's path
    const char* named;      // what the error line names
    bool needs_rights;      // meaningless for root, who may write anywhere
  } cases[] = {
      {"ReportInMissingDirectory", nullptr, "no-such-directory/votelog.txt", "no-such-directory/votelog.txt", false},
      {"TallyIsADirectory", "poll.tab", "votelog.txt", "poll.tab", false},
      {"LockIsADirectory", "poll.lck", "votelog.txt", "poll.lck", false},
      {"ReportIsADirectory", "votelog.txt", "votelog.txt", "votelog.txt", false},
      {"ReadOnlyPollDirectory", nullptr, "votelog.txt", "poll.lck", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_rights && geteuid() == 0) continue;
    ScratchDir dir;
    PollSetup poll;
    poll.choices = {"Yes", "No"};
    poll.log_plain = c.log_plain;
    dir.WriteLines("poll.cfg", poll.ConfigLines());
    if (c.directory != nullptr) fs::create_directory(dir.PathOf(c.directory));
    if (c.needs_rights) fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);

    DoorProcess door(dir, {.args = {"poll.cfg", "/L"}});
    EXPECT_EQ(door.WaitExit(), 10);
    EXPECT_EQ(door.sysop().Received().find("Thank you"), std::string::npos);
    EXPECT_EQ(door.sysop().Received().find(" No "), std::string::npos) << "the ballot was shown";
    ExpectOneLine(door.Stderr());
    EXPECT_NE(door.Stderr().find(c.named), std::string::npos) << Printable(door.Stderr());
    ExpectNothingVoted(dir, poll);
    EXPECT_TRUE(HiddenNames(dir.path()).empty());
  }
}

// Under a file-size limit the append of the record fails half-way: the door
// is not killed by SIGXFSZ, reports the voter file, and leaves the poll as it was.
TEST(VoteSafety, FileSizeLimitIsAWriteErrorAndThePollStaysAsItWas) {
  ScratchDir dir;
  PollSetup poll;
  poll.choices = {"Yes", "No"};
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  // 59 records end 4 bytes before a limit of 3072 bytes: the new one crosses it.
  std::vector<Vote> votes;
  votes.reserve(59);
  for (int i = 0; i < 59; ++i) votes.push_back({"Voter " + std::to_string(i), "01-01-1999", 1 + i % 2});
  const std::string voters = VoterFileBytes(votes);
  const std::string tally = TallyBytes({30, 29});
  dir.Write(poll.VoterFile(), voters);
  dir.Write(poll.TallyFile(), tally);
  dir.WriteLines("poll.ans", {"Vote!"});  // no note of a missing screen beside the error line

  // ulimit -f counts blocks of 512 bytes.
  DoorProcess door(dir, {.args = {"-c", "ulimit -f 6 && exec \"$0\" poll.cfg /L", kDoorBinary}, .program = "/bin/sh"});
  ASSERT_TRUE(door.WaitForSysop(" No "));
  door.sysop().Send("\r");
  EXPECT_EQ(door.WaitExit(), 10);
  EXPECT_NE(door.sysop().Received().find("Your vote could not be recorded. Please tell the sysop."), std::string::npos);
  EXPECT_EQ(door.sysop().Received().find("Thank you"), std::string::npos);
  ExpectOneLine(door.Stderr());
  EXPECT_NE(door.Stderr().find("the vote was not recorded: cannot write voter file"), std::string::npos)
      << Printable(door.Stderr());
  EXPECT_EQ(dir.Read(poll.VoterFile()), voters);
  EXPECT_EQ(dir.Read(poll.TallyFile()), tally);
  EXPECT_FALSE(dir.Exists("poll.jnl"));
  EXPECT_FALSE(dir.Exists(poll.tabulation_ansi));
  EXPECT_TRUE(HiddenNames(dir.path()).empty());
}

// The report's directory goes away while the caller is at the ballot: the
// vote is stored, the exit code and the error line say which report failed
// and that the vote counted; /R mends the reports later.
TEST(VoteSafety, ReportFailingAfterTheVoteIsReportedAndRebuiltWithR) {
  ScratchDir dir;
  PollSetup poll;
  poll.choices = {"Yes", "No"};
  poll.log_plain = "bulletins/votelog.txt";
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  fs::create_directory(dir.PathOf("bulletins"));

  {
    DoorProcess door(dir, {.args = {"poll.cfg", "/L"}});
    ASSERT_TRUE(door.WaitForSysop(" No "));
    fs::remove_all(dir.PathOf("bulletins"));
    door.sysop().Send("\r");
    EXPECT_EQ(door.WaitExit(), 10);
    // The notes of a new poll without screens come first, then the one error line.
    const std::string notes = NewPollLine(dir.path()) + NoScreenLine(dir.path(), "poll.asc");
    ASSERT_EQ(door.Stderr().substr(0, notes.size()), notes);
    ExpectOneLine(door.Stderr().substr(notes.size()));
    EXPECT_NE(door.Stderr().find("vote was recorded"), std::string::npos) << Printable(door.Stderr());
    EXPECT_NE(door.Stderr().find("bulletins/votelog.txt"), std::string::npos) << Printable(door.Stderr());
  }
  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({1, 0}));
  EXPECT_EQ(dir.Read(poll.VoterFile()), VoterFileBytes({{"Sysop", TodayDate(), 1}}));
  const std::optional<std::string> tabulation = dir.Read(poll.tabulation_plain);
  ASSERT_TRUE(tabulation);

  // The sysop mends it: no drop file (there is none here), no caller, nothing drawn.
  fs::create_directory(dir.PathOf("bulletins"));
  fs::remove(dir.PathOf(poll.tabulation_plain));
  DoorProcess rebuild(dir, {.args = {"poll.cfg", "/r"}});
  EXPECT_EQ(rebuild.WaitExit(), 0);
  EXPECT_EQ(rebuild.Stderr(), "");
  EXPECT_EQ(rebuild.sysop().Received(), "");
  EXPECT_EQ(dir.Read(poll.tabulation_plain), tabulation);
  const std::optional<std::string> log = dir.Read(poll.log_plain);
  ASSERT_TRUE(log);
  EXPECT_NE(log->find(LogRow("Sysop", 1)), std::string::npos) << Printable(*log);
  EXPECT_TRUE(dir.Exists(poll.log_ansi));
  EXPECT_EQ(dir.Read(poll.VoterFile()), VoterFileBytes({{"Sysop", TodayDate(), 1}}));
  EXPECT_FALSE(dir.Exists("DOOR.SYS"));
}

// A sysop points a bulletin at the poll's report with a symbolic link, and a
// dead run left temporaries: the link stays and its target is rewritten; the
// dead run's temporaries go, other hidden files stay.
TEST(VoteSafety, ReportBehindASymbolicLinkIsWrittenThroughAndOldTemporariesGo) {
  ScratchDir dir;
  PollSetup poll;
  poll.choices = {"Yes", "No"};
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  fs::create_directory(dir.PathOf("bbs"));
  dir.Write("bbs/bulletin1.txt", "old bulletin\r\n");
  fs::create_symlink("bbs/bulletin1.txt", dir.PathOf(poll.tabulation_plain));
  dir.Write("bbs/.bulletin1.txt.pollwick-Ab12Cd", "left by a dead run");
  dir.Write(".votelog.ans.pollwick-x9Y8z7", "left by a dead run");
  dir.Write(".votelog.ans.keep", "not the door's");
  dir.Write(".votelog.ans.backup", "the sysop's own copy");

  DoorProcess door(dir, {.args = {"poll.cfg", "/L"}});
  VoteFirstChoice(door);
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.Stderr(), NewPollLine(dir.path()) + NoScreenLine(dir.path(), "poll.asc"));

  EXPECT_TRUE(fs::is_symlink(dir.PathOf(poll.tabulation_plain)));
  const std::optional<std::string> bulletin = dir.Read("bbs/bulletin1.txt");
  ASSERT_TRUE(bulletin);
  EXPECT_NE(bulletin->find("VOTE TABULATION AS OF " + TodayDate()), std::string::npos) << Printable(*bulletin);
  EXPECT_EQ(HiddenNames(dir.PathOf("bbs")), std::vector<std::string>{});
  EXPECT_EQ(HiddenNames(dir.path()), (std::vector<std::string>{".votelog.ans.backup", ".votelog.ans.keep"}));
}

// A signal in the 2-second pause after Enter: the vote the caller was thanked
// for is stored and reported, then the run ends with the signal's code. A
// remote caller's hang-up is a lost carrier.
TEST(VoteSafety, SignalAfterEnterEndsTheRunOnceTheVoteIsStored) {
  const struct {
    const char* name;
    int signal;
    bool remote;
    int code;
  } cases[] = {
      {"TermLocal", SIGTERM, false, 128 + SIGTERM},
      {"IntLocal", SIGINT, false, 128 + SIGINT},
      {"HangUpRemote", SIGHUP, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    PollSetup poll;
    poll.choices = {"Yes", "No"};
    dir.WriteLines("poll.cfg", poll.ConfigLines());
    dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Remote Caller", "Springfield", false));
    std::string voter = "Sysop";
    std::unique_ptr<DoorProcess> door;
    if (c.remote) {
      voter = "Remote Caller";
      door = std::make_unique<DoorProcess>(dir, DoorSetup{.args = {"poll.cfg"}, .caller = CallerLine::kPty});
      ASSERT_TRUE(door->WaitForCaller("Select a Number: "));
      PumpFor(Milliseconds(150));
      door->caller().Send("1");
      ASSERT_TRUE(door->WaitForCaller("1"));
      door->caller().Send("\r");
      ASSERT_TRUE(door->WaitForCaller("Thank you for voting!"));
    } else {
      door = std::make_unique<DoorProcess>(dir, DoorSetup{.args = {"poll.cfg", "/L"}});
      VoteFirstChoice(*door);
    }
    door->Signal(c.signal);
    EXPECT_EQ(door->WaitExit(), c.code);
    EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({1, 0}));
    EXPECT_EQ(dir.Read(poll.VoterFile()), VoterFileBytes({{voter, TodayDate(), 1}}));
    const std::optional<std::string> log = dir.Read(poll.log_plain);
    ASSERT_TRUE(log);
    EXPECT_NE(log->find(LogRow(voter, 1)), std::string::npos);
    const std::optional<std::string> error_log = dir.Read("error.log");
    if (c.remote) {
      ASSERT_TRUE(error_log);
      EXPECT_NE(error_log->find("Error: no carrier\r\n"), std::string::npos);
    } else {
      EXPECT_FALSE(error_log);
    }
  }
}

// Another node holds the poll's lock (here: the test) while a door starts: the
// door waits for it before the voter check, and a signal ends that wait at
// once, before the ballot, with nothing written.
TEST(VoteSafety, SignalEndsTheWaitForThePollsLockAtOnce) {
  ScratchDir dir;
  PollSetup poll;
  poll.choices = {"Yes", "No"};
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  const int lock_fd = ::open(dir.PathOf("poll.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lock_fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(lock_fd, F_SETLK, &lock), 0);

  DoorProcess door(dir, {.args = {"poll.cfg", "/L"}});
  PumpFor(Milliseconds(500));
  EXPECT_FALSE(door.Ended());
  EXPECT_EQ(door.sysop().Received().find(" No "), std::string::npos) << "the ballot came before the lock";
  // Ended while the lock is still held: the wait itself gave way.
  door.Signal(SIGTERM);
  EXPECT_EQ(door.WaitExit(Milliseconds(3000)), 128 + SIGTERM);
  ::close(lock_fd);
  ExpectNothingVoted(dir, poll);
}

}  // namespace
}  // namespace pollwick::process_testing
