/*
 * Runs the index writer against real files in a scratch directory. Most tests publish polls with
 * PublishWebResults, call WriteWebIndex, then compare the text of index.html, so the publisher's
 * JSON and the index's reading of it are checked together. One test instead calls the check made
 * before publishing, which must find faults without leaving a page behind. The lock test needs a
 * second process and the ownership test needs root.
 */
#include "booth/web/web_index.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "booth/caller/vote_path_checks.h"
#include "booth/web/web_publish.h"
#include "platform/base/fatal_error.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

using test_support::ScratchDir;

PollConfig Config(std::string base_name, std::string title) {
  PollConfig config;
  config.BaseName = std::move(base_name);
  config.TitleLine = std::move(title);
  return config;
}

TEST(WebIndexTest, ListsEachPollWhoseJsonIsInTheDirectorySortedWithAnEncodedLink) {
  ScratchDir dir;
  // The counts 2 and 1 give the total "3 votes"; the next poll's 1 and 0 give the singular "1
  // vote". That poll's directory ends in a slash, and both spellings must reach the same place.
  PublishWebResults(dir.path().string(), Config("best bbs", "Best <BBS>"), {" A ", " B "}, {2, 1},
                    "2026-12-24T20:03:44+00:00");
  PublishWebResults(dir.path().string() + "/", Config("one", "Only one"), {" A ", " B "}, {1, 0},
                    "2026-12-24T20:03:44+00:00");
  EXPECT_TRUE(dir.Exists("best bbs.html"));
  EXPECT_TRUE(dir.Exists("one.json"));
  // Cut off inside a string, so no summary can be read: the poll is still listed, by base name and
  // without a link.
  dir.Write("damaged.json", "{\"title\": \"Broken");

  // Neither a temporary nor another kind of file is a poll; a poll without
  // its JSON yet is not listed.
  dir.Write(".one.json.pollwick-a1b2c3", "{}");
  dir.Write("notes.txt", "x");
  dir.Write("fresh.html", "");

  WriteWebIndex(dir.path().string());
  const std::optional<std::string> index = dir.Read("index.html");
  ASSERT_TRUE(index.has_value());
  // The match runs from the opening to the closing list tag, so an extra, missing or misplaced
  // entry breaks it. The space is percent-encoded in the link, while the title's angle brackets
  // are HTML-escaped.
  const std::string expected_list =
      "<ul>\n"
      "<li><a href=\"best%20bbs.html\">Best &lt;BBS&gt;</a>: 3 votes</li>\n"
      "<li>damaged: no results yet</li>\n"
      "<li><a href=\"one.html\">Only one</a>: 1 vote</li>\n"
      "</ul>\n";
  EXPECT_NE(index->find(expected_list), std::string::npos) << *index;
  EXPECT_TRUE(dir.Exists(kWebIndexLockName));
}

TEST(WebIndexTest, WebDirectoryFaultsAreFoundBeforeAnythingIsWritten) {
  ScratchDir dir;
  CheckWebFilesCanBeWritten("", "poll");  // no web directory: nothing to check
  CheckWebFilesCanBeWritten(dir.path().string(), "poll");
  EXPECT_FALSE(dir.Exists("poll.html"));

  const std::string missing = dir.PathOf("no-such-dir");
  try {
    CheckWebFilesCanBeWritten(missing, "poll");
    ADD_FAILURE() << "a missing directory passed";
  } catch (const DoorFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find(missing), std::string::npos) << failure.what();
  }
  // A directory standing where the JSON file would go must be refused too.
  std::filesystem::create_directory(dir.PathOf("poll.json"));
  EXPECT_THROW(CheckWebFilesCanBeWritten(dir.path().string(), "poll"), DoorFailure);
}

// Another process holding the index's lock keeps the index as it was for as
// long as the caller's wait allows, and no longer; the lock is the door's
// user's alone.
TEST(WebIndexTest, AHeldLockLeavesTheIndexOnceTheWaitGivesUp) {
  ScratchDir dir;
  const std::string web = dir.path().string();
  PublishWebResults(web, Config("one", "Only one"), {" A ", " B "}, {1, 0}, "2026-12-24T20:03:44+00:00");
  // This first write also creates the lock file, which the child below opens without O_CREAT.
  ASSERT_TRUE(WriteWebIndex(web));
  struct stat info {};
  ASSERT_EQ(::stat(dir.PathOf(kWebIndexLockName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;
  dir.Write("index.html", "as it was");

  // The child reports on ready whether it got the lock, and holds it until a byte arrives on done.
  int ready[2];
  int done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  // A separate process is needed because fcntl locks never conflict within one process.
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open(dir.PathOf(kWebIndexLockName).c_str(), O_RDWR);
    struct flock lock {};
    // A shared lock is enough to keep out an exclusive one; the zeroed start and length cover the
    // whole file.
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    const char byte = ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    char end = 0;
    (void)!::read(done[0], &end, 1);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  int waits = 0;
  // The wait returns true for calls 1 and 2 and false for call 3, so the writer gives up after
  // three failed attempts.
  EXPECT_FALSE(WriteWebIndex(web, [&waits] { return ++waits < 3; }));
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(dir.Read("index.html"), "as it was");
  (void)!::write(done[1], "x", 1);
  int status = 0;
  ::waitpid(holder, &status, 0);
  for (const int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
  // With the child reaped its lock is gone; a wait that refuses at once proves the first attempt
  // succeeded.
  EXPECT_TRUE(WriteWebIndex(web, [] { return false; }));
  EXPECT_NE(dir.Read("index.html")->find("Only one"), std::string::npos);
}

// Anybody may put a file into a web directory open to all: a JSON of anybody
// but the door's user or root is left out of the index.
TEST(WebIndexTest, AJsonOfAnotherUserIsLeftOut) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  ScratchDir dir;
  const std::string web = dir.path().string();
  // Writable by everyone with the sticky bit set, like /tmp.
  ASSERT_EQ(::chmod(web.c_str(), 01777), 0);
  PublishWebResults(web, Config("fake", "Fake poll"), {" A ", " B "}, {32767, 32767}, "2026-12-24T20:03:44+00:00");
  PublishWebResults(web, Config("real", "Real poll"), {" A ", " B "}, {1, 0}, "2026-12-24T20:03:44+00:00");
  // Only the JSON changes hands, as its owner alone decides whether the poll is listed.
  ASSERT_EQ(::chown(dir.PathOf("fake.json").c_str(), 65534, 65534), 0);
  std::vector<std::string> notes;
  ASSERT_TRUE(WriteWebIndex(web, {}, [&notes](const std::string& note) { notes.push_back(note); }));
  const std::string index = dir.Read("index.html").value_or("");
  EXPECT_EQ(index.find("fake"), std::string::npos) << index;
  EXPECT_NE(index.find("<li><a href=\"real.html\">Real poll</a>: 1 vote</li>"), std::string::npos) << index;
  ASSERT_EQ(notes.size(), 1u);
  // Expects the system's user database to name uid 65534 "nobody".
  EXPECT_NE(notes[0].find("fake.json belongs to nobody (uid 65534)"), std::string::npos) << notes[0];
}

}  // namespace
}  // namespace pollwick
