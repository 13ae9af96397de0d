#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "platform/base/fatal_error.h"
#include "platform/files/temporary_sweep.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

namespace fs = std::filesystem;

// Each test runs in its own fresh directory.
class FilesTest : public ::testing::Test {
 protected:
  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::set<std::string> Entries(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
  }

  test_support::ScratchDir scratch_{test_support::ScratchDir::kWorkingDirectory};
  const fs::path& root_ = scratch_.path();
};

TEST_F(FilesTest, ResolvePathFindsEachComponentWithoutRegardToCase) {
  fs::create_directories("Polls/Old");
  Write("Polls/Ballot.ANS", "x");
  Write("Polls/Old/Tally.TAB", "x");
  Write("DOOR.SYS", "x");
  // Two files differing only in case: the exact one wins, else the first in byte order.
  Write("Report.txt", "x");
  Write("report.txt", "x");

  struct Case {
    const char* given;
    const char* resolved;
  };
  const Case cases[] = {
      {"Polls/Ballot.ANS", "Polls/Ballot.ANS"},
      {"polls/ballot.ans", "Polls/Ballot.ANS"},
      {"POLLS\\BALLOT.ANS", "Polls/Ballot.ANS"},
      {"polls\\old\\tally.tab", "Polls/Old/Tally.TAB"},
      {"door.sys", "DOOR.SYS"},
      {"./polls/../Door.Sys", "./Polls/../DOOR.SYS"},
      {"report.txt", "report.txt"},
      {"Report.txt", "Report.txt"},
      {"REPORT.TXT", "Report.txt"},
      // Files still to be created: the directories found, the rest as given.
      {"polls\\New.LOG", "Polls/New.LOG"},
      {"Missing\\Dir\\File.txt", "Missing/Dir/File.txt"},
      {"new.tab", "new.tab"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.given), c.resolved) << c.given;

  const std::string absolute = root_.string() + "/POLLS/ballot.ans";
  EXPECT_EQ(ResolvePath(absolute), root_.string() + "/Polls/Ballot.ANS");
}

// The directory is listed once for many lookups, yet a name made or removed
// after a lookup is seen at the next one: right away (within the clock tick
// of the directory's last change) and later.
TEST_F(FilesTest, ResolvePathSeesNamesMadeAndRemovedAfterALookup) {
  Write("Alpha.TXT", "a");
  EXPECT_EQ(ResolvePath("alpha.txt"), "Alpha.TXT");
  Write("Beta.TXT", "b");
  EXPECT_EQ(ResolvePath("beta.txt"), "Beta.TXT");
  fs::remove("Alpha.TXT");
  EXPECT_EQ(ResolvePath("alpha.txt"), "alpha.txt");
  // Past the tick: this listing is kept, and the next change shows in the
  // directory's modification time.
  ::usleep(50000);
  EXPECT_EQ(ResolvePath("BETA.txt"), "Beta.TXT");
  Write("Gamma.TXT", "c");
  EXPECT_EQ(ResolvePath("gamma.txt"), "Gamma.TXT");
  fs::create_directory("Sub");
  Write("Sub/Delta.TXT", "d");
  EXPECT_EQ(ResolvePath("sub/delta.txt"), "Sub/Delta.TXT");
  EXPECT_EQ(ResolvePath("gamma.txt"), "Gamma.TXT");
}

TEST_F(FilesTest, ResolvedNameReadsAndWritesTheSameFile) {
  fs::create_directory("Data");
  Write("Data/Votes.LOG", "first");
  const std::string path = ResolvePath("DATA\\VOTES.LOG");
  std::ofstream(path, std::ios::binary | std::ios::app) << " second";
  EXPECT_EQ(Read("Data/Votes.LOG"), "first second");
  EXPECT_EQ(Entries("Data"), (std::set<std::string>{"Votes.LOG"}));
}

TEST_F(FilesTest, WriteFileAtomicallyCreatesAndReplacesLeavingNoTemporary) {
  fs::create_directory("reports");
  WriteFileAtomically("reports/tab.asc", "first version\r\n");
  EXPECT_EQ(Read("reports/tab.asc"), "first version\r\n");

  fs::permissions("reports/tab.asc", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  WriteFileAtomically("reports/tab.asc", std::string(100000, 'x'));
  EXPECT_EQ(Read("reports/tab.asc"), std::string(100000, 'x'));
  EXPECT_EQ(Entries("reports"), (std::set<std::string>{"tab.asc"}));
  // The replacement keeps the permissions the sysop gave the report.
  EXPECT_EQ(fs::status("reports/tab.asc").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  WriteFileAtomically("plain.txt", "");
  EXPECT_TRUE(fs::exists("plain.txt"));
  EXPECT_EQ(fs::file_size("plain.txt"), 0u);
}

TEST_F(FilesTest, WriteFileAtomicallyFailureNamesThePathAndLeavesNothingBehind) {
  try {
    WriteFileAtomically("nowhere/tab.asc", "text");
    FAIL() << "no failure";
  } catch (const DoorFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("nowhere/tab.asc"), std::string::npos) << failure.what();
    EXPECT_NE(std::string(failure.what()).find("No such file or directory"), std::string::npos) << failure.what();
  }

  // The rename fails at the very end (a directory holds the name): the
  // directory is untouched and the temporary is gone.
  fs::create_directories("busy/inside");
  try {
    WriteFileAtomically("busy", "text");
    FAIL() << "no failure";
  } catch (const DoorFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("busy"), std::string::npos) << failure.what();
  }
  EXPECT_EQ(Entries("."), (std::set<std::string>{"busy"}));
  EXPECT_TRUE(fs::is_directory("busy/inside"));
}

TEST_F(FilesTest, WriteFileAtomicallyInADirectoryWithoutWriteAccessFails) {
  fs::create_directory("locked");
  Write("locked/tab.asc", "old");
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Root writes into any directory: the attempt is made by an ordinary user.
  auto attempt = [] {
    try {
      WriteFileAtomically("locked/tab.asc", "new");
    } catch (const DoorFailure& failure) {
      return std::string(failure.what()).find("locked/tab.asc") != std::string::npos ? 0 : 1;
    }
    return 2;
  };
  int answer = 0;
  if (::geteuid() != 0) {
    answer = attempt();
  } else {
    const pid_t child = ::fork();
    if (child == 0) {
      constexpr uid_t kNobody = 65534;
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(99);
      ::_exit(attempt());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    answer = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (answer == 99) GTEST_SKIP() << "cannot give up root";
  }
  EXPECT_EQ(answer, 0);
  fs::permissions("locked", fs::perms::owner_all);
  EXPECT_EQ(Read("locked/tab.asc"), "old");
  EXPECT_EQ(Entries("locked"), (std::set<std::string>{"tab.asc"}));
}

// What a reader of the file sees while a writer is at work: the old file whole
// until the commit, then the new one whole; a writer given up leaves the old.
TEST_F(FilesTest, AtomicFileWriterShowsNothingUntilItCommits) {
  Write("log.asc", "old");
  const std::string block(300000, 'b');
  {
    AtomicFileWriter file("log.asc");
    file.Write("head ");
    file.Write("");
    file.Write(block);
    EXPECT_EQ(Read("log.asc"), "old");
    EXPECT_EQ(Entries(".").size(), 2u) << "the temporary beside the file";
    file.Commit();
  }
  EXPECT_EQ(Read("log.asc"), "head " + block);
  EXPECT_EQ(Entries("."), (std::set<std::string>{"log.asc"}));

  {
    AtomicFileWriter file("log.asc");
    file.Write("never committed");
  }
  EXPECT_EQ(Read("log.asc"), "head " + block);
  EXPECT_EQ(Entries("."), (std::set<std::string>{"log.asc"}));

  // Through a link to a file in another directory: the link stays, its
  // target is replaced, and a temporary a dead run left there is removed.
  fs::create_directory("real");
  Write("real/log.asc", "old");
  Write("real/.log.asc.pollwick-Ab12Cd", "left by a dead run");
  fs::create_symlink("real/log.asc", "link.asc");
  {
    AtomicFileWriter file("link.asc");
    file.Write("new");
    file.Commit();
  }
  EXPECT_TRUE(fs::is_symlink("link.asc"));
  EXPECT_EQ(Read("real/log.asc"), "new");
  EXPECT_EQ(Entries("real"), (std::set<std::string>{"log.asc"}));
}

// In a sweep each directory is listed once for the whole run of writers:
// every written file's dead temporaries still go, in whichever directory,
// and what is not a temporary of a written file stays.
TEST_F(FilesTest, ASweepRemovesTheDeadTemporariesOfEachFileWrittenInIt) {
  fs::create_directory("sub");
  for (const char* name :
       {".a.txt.pollwick-Ab12Cd", ".a.txt.pollwick-Zz34Yy", ".b.txt.pollwick-Qq56Rr", "sub/.c.txt.pollwick-Mm78Nn",
        ".a.txt.backup", ".a.txt.pollwick-short", ".other.txt.pollwick-Kk90Ll", "sub/.a.txt.pollwick-Pp12Ss"}) {
    Write(name, "left");
  }
  {
    const TemporarySweep sweep;
    const TemporarySweep nested;
    WriteFileAtomically("a.txt", "a.txt");
    // The directory was listed at the first writer there, not again: what
    // appears after it (only a run not under the lock could make it) is
    // left for the next sweep.
    Write(".b.txt.pollwick-Late00", "made after the listing");
    for (const char* name : {"b.txt", "sub/c.txt", "a.txt"}) WriteFileAtomically(name, name);
    EXPECT_TRUE(fs::exists(".b.txt.pollwick-Late00"));
    fs::remove(".b.txt.pollwick-Late00");
  }
  EXPECT_EQ(Read("a.txt"), "a.txt");
  EXPECT_EQ(Read("sub/c.txt"), "sub/c.txt");
  EXPECT_EQ(Entries("."), (std::set<std::string>{"a.txt", "b.txt", "sub", ".a.txt.backup", ".a.txt.pollwick-short",
                                                 ".other.txt.pollwick-Kk90Ll"}));
  EXPECT_EQ(Entries("sub"), (std::set<std::string>{"c.txt", ".a.txt.pollwick-Pp12Ss"}));

  // Once the sweep is over, a writer lists the directory again itself.
  Write(".b.txt.pollwick-Tt34Uu", "left later");
  WriteFileAtomically("b.txt", "again");
  EXPECT_FALSE(fs::exists(".b.txt.pollwick-Tt34Uu"));
}

// A FIFO is the case that shows the order of the checks: opening it for
// reading would wait for a writer that never comes.
// Two names are one file where they lead to one name in one directory. A
// file that took the inode of one removed meanwhile (a node's journal gone,
// a report renamed in) is another file.
TEST_F(FilesTest, NamesAreOneFileWhereTheyLeadToOneNameNotOneInode) {
  Write("poll.jnl", "journal");
  Write("results.txt", "report");
  fs::create_directory("sub");
  fs::create_symlink("poll.jnl", "link.txt");
  const FilePlace journal = PlaceOf("poll.jnl");
  ASSERT_TRUE(journal.exists);
  EXPECT_TRUE(NameOneFile(journal, PlaceOf("sub/../poll.jnl")));
  EXPECT_TRUE(NameOneFile(journal, PlaceOf("link.txt")));
  EXPECT_TRUE(NameOneFile(journal, PlaceOf(root_.string() + "/POLL.JNL")));
  EXPECT_TRUE(NameOneFile(PlaceOf("new.txt"), PlaceOf("NEW.TXT")));
  EXPECT_FALSE(NameOneFile(journal, PlaceOf("sub/poll.jnl")));
  FilePlace report = PlaceOf("results.txt");
  EXPECT_FALSE(NameOneFile(journal, report));
  report.device = journal.device;
  report.inode = journal.inode;  // the journal's number, taken by a new file
  EXPECT_FALSE(NameOneFile(journal, report));
}

TEST_F(FilesTest, FileSizesOnlyForRegularFiles) {
  Write("empty.txt", "");
  Write("five.txt", "12345");
  fs::create_directory("folder");
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  const struct {
    const char* path;
    std::optional<std::int64_t> size;
  } cases[] = {{"missing.txt", std::nullopt},
               {"empty.txt", 0},
               {"five.txt", 5},
               {"folder", std::nullopt},
               {"pipe", std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(RegularFileSize(c.path), c.size) << c.path;
    EXPECT_EQ(ReadableRegularFileSize(c.path), c.size) << c.path;
  }
}

TEST_F(FilesTest, DeleteFileRemovesItAndNamesTheFileWhenItCannot) {
  Write("stub.txt", "");
  DeleteFile("the empty file", "stub.txt");
  EXPECT_FALSE(fs::exists("stub.txt"));
  try {
    DeleteFile("the empty file", "stub.txt");
    ADD_FAILURE() << "no failure for a missing file";
  } catch (const DoorFailure& failure) {
    EXPECT_EQ(std::string(failure.what()), "cannot delete the empty file stub.txt: No such file or directory");
  }
}

}  // namespace
}  // namespace pollwick
