/*
 * Runs IsValidFile on real files in a scratch directory that the fixture fills again for each
 * test. The tests look at two things: the answer, and often whether the file is still there,
 * because an empty file that gets as far as the size check is deleted. The last two tests depend
 * on file permissions, which root bypasses, so they ask through a helper that can hand the
 * question to an unprivileged child and bring its answer back as a number.
 */
#include "door/text/is_valid_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/base/fatal_error.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchDir;
using test_support::WriteFile;

// These values travel as a child's exit status, so they must fit in 0 to 255 and differ from
// kCannotDropRoot.
constexpr int kAnswerInvalid = 0;
constexpr int kAnswerValid = 1;
constexpr int kAnswerFailure = 2;
constexpr int kCannotDropRoot = 99;
constexpr uid_t kNobody = 65534;

// IsValidFile as an ordinary user sees it: directly when the tests run as
// one, else in a child that has given up root (root reads and deletes
// anything, which would hide the faults under test).
int IsValidFileAsOrdinaryUser(const std::string& name) {
  auto check = [&] {
    try {
      return IsValidFile(name) ? kAnswerValid : kAnswerInvalid;
    } catch (const DoorFailure& failure) {
      // The report names the file.
      return std::string(failure.what()).find(name) != std::string::npos ? kAnswerFailure : -1;
    }
  };
  if (::geteuid() != 0) return check();
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: once the user id is no longer root, the process may not change its
    // group. _exit ends the child without running the exit handlers or flushing the buffers it
    // inherited from the test program.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(kCannotDropRoot);
    ::_exit(check());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal gives -1, which no test expects. A -1 from check() arrives as 255,
  // since an exit status keeps eight bits, and matches nothing either.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class IsValidFileTest : public ::testing::Test {
 protected:
  IsValidFileTest() {
    fs::create_directories("Sub/Deeper");
    WriteFile("poll.cfg", "DOOR.SYS\r\n");
    WriteFile("Sub/Data.TXT", "data");
    WriteFile("Sub/Deeper/ReadOnly.txt", "kept");
    fs::permissions("Sub/Deeper/ReadOnly.txt", fs::perms::owner_read | fs::perms::group_read);
  }
  // Members are initialised before the constructor body runs, so the directory is in place before
  // the first relative path above is created.
  ScratchDir scratch{ScratchDir::kWorkingDirectory};
};

TEST_F(IsValidFileTest, NamesOfExistingAndMissingFiles) {
  struct Case {
    std::string name;
    bool valid;
  };
  // "Sub" passes the name test and fails later because it is a directory; "Sub/" is already
  // refused for its last character. The valid rows also show that letter case and the kind of
  // slash need not match the disk.
  const Case cases[] = {
      {"poll.cfg", true},
      {"POLL.CFG", true},
      {"sub\\data.txt", true},
      {"SUB/DATA.TXT", true},
      {"Sub\\Deeper\\readonly.TXT", true},
      {scratch.path().string() + "/sub/data.txt", true},
      {"missing.cfg", false},
      {"nodir/poll.cfg", false},
      {"", false},
      {"Sub", false},
      {"sub\\deeper", false},
      {"Sub/", false},
      {"Sub\\", false},
      {"poll.cfg\\", false},
      {"C:", false},
      {"poll.cfg:", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidFile(c.name), c.valid) << c.name;
}

TEST_F(IsValidFileTest, RefusedCharactersAreRefusedBeforeAnyDiskAccess) {
  // Each name exists as an empty file: had the name reached the disk, the
  // file would have been deleted.
  for (const std::string name : {"with blank.txt", "a+b", "a,b", "a;b", "a=b", "a[b", "a]b", "a|b", "a<b", "a>b",
                                 "a\"b", "a*b", "a?b", "caf\xe9", "\x80", "tab\there"}) {
    WriteFile(name, "");
    EXPECT_FALSE(IsValidFile(name)) << name;
    EXPECT_TRUE(fs::exists(name)) << name;
  }
  // A file with content is refused all the same.
  WriteFile("has blank.cfg", "DOOR.SYS\r\n");
  EXPECT_FALSE(IsValidFile("has blank.cfg"));
}

TEST_F(IsValidFileTest, EveryAllowedPunctuationMarkIsAccepted) {
  const std::string name = "(){}@#$%^&!-_'`~.x";
  // One byte of content is needed, as an empty file would give false whatever its name.
  WriteFile(name, "x");
  EXPECT_TRUE(IsValidFile(name));
}

TEST_F(IsValidFileTest, EmptyFileCountsAsMissingAndIsDeleted) {
  WriteFile("Sub/Empty.Cfg", "");
  // The name differs from the disk in case and slash, so this also shows that the deletion hits
  // the resolved path.
  EXPECT_FALSE(IsValidFile("SUB\\EMPTY.CFG"));
  EXPECT_FALSE(fs::exists("Sub/Empty.Cfg"));
}

TEST_F(IsValidFileTest, OtherKindsOfFileAreNotFiles) {
  ASSERT_EQ(::mkfifo("pipe", 0644), 0);
  EXPECT_FALSE(IsValidFile("pipe"));  // and it does not wait for a writer
  // A link is judged by its target: poll.cfg has content, while gone.cfg does not exist.
  fs::create_symlink("poll.cfg", "link.cfg");
  EXPECT_TRUE(IsValidFile("link.cfg"));
  fs::create_symlink("gone.cfg", "dangling.cfg");
  EXPECT_FALSE(IsValidFile("dangling.cfg"));
}

TEST_F(IsValidFileTest, FileTheDoorMayNotReadCountsAsMissing) {
  // Others keep search permission on the directory, so the child can reach the name and the
  // refusal comes from the mode of the file itself.
  fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  WriteFile("secret.cfg", "DOOR.SYS\r\n");
  fs::permissions("secret.cfg", fs::perms::none);
  const int answer = IsValidFileAsOrdinaryUser("secret.cfg");
  if (answer == kCannotDropRoot) GTEST_SKIP() << "cannot give up root";
  EXPECT_EQ(answer, kAnswerInvalid);
  EXPECT_TRUE(fs::exists("secret.cfg"));
}

TEST_F(IsValidFileTest, EmptyFileThatCannotBeDeletedIsAFailure) {
  WriteFile("stub.cfg", "");
  // Deleting a file needs write permission on its directory, not on the file. Read and search
  // permission stay, so the stub is still found to be empty and only its removal fails.
  fs::permissions(scratch.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const int answer = IsValidFileAsOrdinaryUser("stub.cfg");
  if (answer == kCannotDropRoot) GTEST_SKIP() << "cannot give up root";
  EXPECT_EQ(answer, kAnswerFailure);
  EXPECT_TRUE(fs::exists("stub.cfg"));
}

}  // namespace
}  // namespace pollwick
