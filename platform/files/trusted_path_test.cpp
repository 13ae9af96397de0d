#include "platform/files/trusted_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/files/files.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

namespace fs = std::filesystem;

// The expected fault text spells this uid as "nobody (uid 65534)", so the system's user database
// must hold that name for it.
constexpr uid_t kNobody = 65534;

// The walk as the door makes it: the target's path when the rule lets it
// through, the fault's text when not.
struct Outcome {
  std::optional<std::string> target;
  std::string fault;
};

Outcome Walk(const std::string& path) {
  try {
    // The constructor does the whole walk. Error() is not looked at, so a plain failure also comes
    // back as a target, not as a fault.
    const TrustedTarget target("tally file", path);
    return {target.Path(), ""};
  } catch (const FileSafetyFault& fault) {
    return {std::nullopt, fault.what()};
  }
}

class TrustedPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so no test meets a half-built tree.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    fs::create_directories("real/sub");
    std::ofstream("real/file") << "victim";
  }
  // A link at name, owned by owner, leading to contents.
  static void Link(const std::string& contents, const std::string& name, uid_t owner) {
    fs::create_symlink(contents, name);
    // lchown changes the link itself; chown would follow it and give away the file it leads to, or
    // fail on a dangling link.
    ASSERT_EQ(::lchown(name.c_str(), owner, owner), 0) << name;
  }
  static void Own(const std::string& directory, uid_t owner, mode_t mode) {
    ASSERT_EQ(::chown(directory.c_str(), owner, owner), 0);
    // Sets the mode exactly, whereas the mode a new directory gets is cut by the umask and could
    // lose the write bits a case depends on.
    ASSERT_EQ(::chmod(directory.c_str(), mode), 0);
  }

  test_support::ScratchDir scratch_{test_support::ScratchDir::kWorkingDirectory};
};

TEST_F(TrustedPathTest, LinksAreFollowedOnlyWhenTheirOwnerIsTrusted) {
  const struct {
    const char* name;
    void (*plant)();
    const char* path;
    const char* target;  // nullptr: refused
  } cases[] = {
      {"no link", [] {}, "real/file", "real/file"},
      {"root's link", [] { Link("real/file", "x.tab", 0); }, "x.tab", "real/file"},
      {"root's link to a free name", [] { Link("real/new", "x.tab", 0); }, "x.tab", "real/new"},
      {"nobody's link", [] { Link("real/file", "x.tab", kNobody); }, "x.tab", nullptr},
      {"nobody's dangling link", [] { Link("real/new", "x.tab", kNobody); }, "x.tab", nullptr},
      {"nobody's link to a directory on the way", [] { Link("real", "dir", kNobody); }, "dir/file", nullptr},
      {"nobody's link behind root's",
       [] {
         Link("real/file", "inner", kNobody);
         Link("inner", "x.tab", 0);
       },
       "x.tab", nullptr},
      // Its owner could lead it to any file of its own that the door's user may not write.
      {"the link of the owner of a closed directory",
       [] {
         fs::create_directory("home");
         Own("home", kNobody, 0755);
         Link("../real/file", "home/x.tab", kNobody);
       },
       "home/x.tab", nullptr},
      {"the link of the owner of a directory others may write",
       [] {
         fs::create_directory("home");
         Own("home", kNobody, 0775);
         Link("../real/file", "home/x.tab", kNobody);
       },
       "home/x.tab", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"x.tab", "inner", "dir"}) fs::remove(name);
    fs::remove_all("home");
    c.plant();
    const Outcome outcome = Walk(c.path);
    if (c.target != nullptr) {
      EXPECT_EQ(outcome.target, std::optional<std::string>(c.target)) << outcome.fault;
    } else {
      EXPECT_FALSE(outcome.target) << *outcome.target;
      EXPECT_NE(outcome.fault.find("belongs to nobody (uid 65534)"), std::string::npos) << outcome.fault;
      EXPECT_NE(outcome.fault.find("chown -h root "), std::string::npos) << outcome.fault;
    }
  }
}

TEST_F(TrustedPathTest, OnlyARegularFileOrAFreeNameIsATarget) {
  const struct {
    const char* name;
    const char* path;
    bool refused;
  } cases[] = {
      {"a regular file", "real/file", false},     {"a free name", "real/none", false},
      {"a directory", "real/sub", true},          {"a device", "/dev/null", true},
      {"a link to a directory", "sub.lnk", true}, {"a link to a device", "null.lnk", true},
  };
  // The trailing slash adds no empty name: the walk takes "real", then "sub", and ends on a
  // directory.
  fs::create_symlink("real/sub/", "sub.lnk");
  fs::create_symlink("/dev/null", "null.lnk");
  for (const auto& c : cases) {
    const Outcome outcome = Walk(c.path);
    EXPECT_EQ(!outcome.target, c.refused) << c.name << ": " << outcome.fault;
    if (c.refused) {
      EXPECT_NE(outcome.fault.find("not a regular file"), std::string::npos) << c.name;
    }
  }
  // A missing directory on the way is no fault of trust: the open reports it.
  const TrustedTarget missing("tally file", "none/file");
  // "none" is missing with "file" still to come, so the errno is kept; in "real/none" above the
  // missing name is the last one and counts as free.
  EXPECT_EQ(missing.Error(), ENOENT);
}

TEST_F(TrustedPathTest, AFileSwappedAfterTheCheckIsNotOpened) {
  const TrustedTarget target("tally file", "real/file");
  ASSERT_TRUE(target.Exists());
  // Someone replaces the checked file: another file, then a link.
  std::ofstream("real/other") << "other";
  // The new file was made while the old one still existed, so its inode number must differ from
  // the one the walk recorded.
  fs::rename("real/other", "real/file");
  EXPECT_THROW(target.Open(O_RDWR | O_TRUNC, 0666), FileSafetyFault);
  // Five bytes are "other" untouched: Open holds O_TRUNC back and empties the file only after
  // comparing device and inode.
  EXPECT_EQ(fs::file_size("real/file"), 5u) << "emptied before the check";
  fs::remove("real/file");
  fs::create_symlink("sub/planted", "real/file");
  // O_NOFOLLOW makes the open fail with ELOOP, which becomes the fault; following the link would
  // let O_CREAT make real/sub/planted.
  EXPECT_THROW(target.Open(O_RDWR | O_CREAT, 0666), FileSafetyFault);
  EXPECT_FALSE(fs::exists("real/sub/planted"));

  // A name free at the check and a pipe there at the open: refused, not waited on.
  const TrustedTarget free_name("tally file", "real/fifo");
  ASSERT_EQ(::mkfifo("real/fifo", 0600), 0);
  // Opening a pipe to read normally waits for a writer. The open is non-blocking, so it returns,
  // and the regular file check refuses it; with no file at the walk there is no inode to compare.
  EXPECT_THROW(free_name.Open(O_RDONLY | O_CREAT, 0666), FileSafetyFault);

  const TrustedTarget whole("tally file", "real/file2");
  const int fd = whole.Open(O_RDWR | O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  // Non-blocking mode serves only the check and is cleared before the descriptor is handed out;
  // close-on-exec stays.
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  ::close(fd);
}

// While a run remembers its looks, a name the directory's listing did not
// hold is taken as free without a look of its own: what is planted there
// after the listing is still refused at the open, unless it is a regular file
// of a trusted owner, and once the looks are forgotten the walk sees it.
// Remembering is for the whole process, so the run is a child of its own.
TEST_F(TrustedPathTest, ANamePlantedAfterTheListingIsCheckedAtTheOpen) {
  const auto run = [] {
    RememberFoundPaths();
    if (ResolvePath("poll.tab") != "poll.tab" || ResolvePath("poll.dat") != "poll.dat") return 1;
    if (::mkfifo("poll.tab", 0600) != 0) return 2;
    Link("real/file", "poll.dat", kNobody);
    const TrustedTarget fifo("tally file", "poll.tab");
    const TrustedTarget link("voter file", "poll.dat");
    if (fifo.Exists() || link.Exists()) return 3;
    for (const TrustedTarget* target : {&fifo, &link}) {
      try {
        target->Open(O_RDWR | O_CREAT, 0600);
        return 4;
      } catch (const FileSafetyFault&) {}
    }
    ForgetFoundPaths();
    try {
      TrustedTarget again("voter file", "poll.dat");
      return 5;
    } catch (const FileSafetyFault& fault) {
      return std::string(fault.what()).find("belongs to nobody") != std::string::npos ? 0 : 6;
    }
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(run());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that failed";
  EXPECT_EQ(fs::file_size("real/file"), 6u);
}

// A directory walked once is held: the files in it are reached from its
// descriptor, so a name swapped for a link after the walk leads nowhere new,
// and the walk itself keeps the rule for links on the way.
TEST_F(TrustedPathTest, AHeldDirectoryIsTheOneWalked) {
  fs::create_directory("web");
  const TrustedTarget web("web directory", "web", TrustedTarget::Access::kDirectory);
  ASSERT_EQ(web.Error(), 0);
  EXPECT_EQ(web.Path(), "web");
  fs::rename("web", "web.old");
  Link("real", "web", 0);
  const TrustedTarget page("web page", web, "poll.html");
  const int fd = page.Open(O_WRONLY | O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(fs::exists("web.old/poll.html"));
  EXPECT_FALSE(fs::exists("real/poll.html"));
  // A link in the held directory is walked as any other.
  Link("../real/file", "web.old/victim.html", kNobody);
  EXPECT_THROW(TrustedTarget("web page", web, "victim.html"), FileSafetyFault);

  const struct {
    const char* name;
    const char* path;
    int error;  // 0: held; -1: refused
  } cases[] = {
      {"a directory through root's link", "web", 0}, {"the root directory", "/", 0},
      {"a missing directory", "none", ENOENT},       {"a file", "real/file", ENOTDIR},
      {"through nobody's link", "nobodys", -1},
  };
  Link("real", "nobodys", kNobody);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.error < 0) {
      EXPECT_THROW(TrustedTarget("web directory", c.path, TrustedTarget::Access::kDirectory), FileSafetyFault);
      continue;
    }
    const TrustedTarget held("web directory", c.path, TrustedTarget::Access::kDirectory);
    EXPECT_EQ(held.Error(), c.error);
  }
}

TEST_F(TrustedPathTest, DirectoriesOthersMayWriteAreNamedOnce) {
  fs::create_directory("open");
  fs::create_directory("sticky");
  fs::create_directory("group_sticky");
  Own("open", 0, 0777);
  Own("sticky", 0, 01777);
  Own("group_sticky", 0, 01775);
  const std::string here = fs::current_path().string();
  const std::vector<std::string> named = CheckWrittenPaths({{"tally file", "open/a"},
                                                            {"voter file", "open/b"},
                                                            {"report", "sticky/c"},
                                                            {"report", "group_sticky/c"},
                                                            {"report", "real/d"},
                                                            {"report", "missing/e"}});
  EXPECT_EQ(named, (std::vector<std::string>{here + "/open", here + "/sticky"}));
}

TEST(FileOwnerRule, AFileIsUsedOnlyFromAnOwnerTheDoorCanTrust) {
  const uid_t door = ::geteuid();
  const uid_t other = door == 4242 ? 4243 : 4242;
  const uid_t sysop = door == 4244 ? 4245 : 4244;
  constexpr gid_t kNodes = 4300;
  const struct {
    const char* name;
    uid_t file_owner;
    gid_t file_group;
    nlink_t links;
    mode_t directory_mode;
    FileUse use;
    const char* refused;  // nullptr: used
  } cases[] = {
      {"the door's user's", door, 0, 1, 01777, FileUse::kWrittenInPlace, nullptr},
      {"root's", 0, 0, 1, 01777, FileUse::kWrittenInPlace, nullptr},
      {"the directory owner's", sysop, 0, 1, 0755, FileUse::kWrittenInPlace, nullptr},
      {"another's in a directory anyone may write", other, kNodes, 1, 01777, FileUse::kRead, "belongs to"},
      {"another's of the group in a group directory", other, kNodes, 1, 02775, FileUse::kWrittenInPlace, nullptr},
      {"another's of another group", other, kNodes + 1, 1, 02775, FileUse::kRead, "belongs to"},
      {"another's of the group where others may write too", other, kNodes, 1, 0777, FileUse::kRead, "belongs to"},
      {"another's in a closed directory", other, kNodes, 1, 0755, FileUse::kRead, "belongs to"},
      {"two names, written in place", door, 0, 2, 0755, FileUse::kWrittenInPlace, "hard links"},
      {"two names, only read", door, 0, 2, 0755, FileUse::kRead, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat file {};
    file.st_uid = c.file_owner;
    file.st_gid = c.file_group;
    file.st_nlink = c.links;
    struct stat directory {};
    directory.st_uid = sysop;
    directory.st_gid = kNodes;
    directory.st_mode = S_IFDIR | c.directory_mode;
    try {
      CheckFileOwner("tally file", "polls/x.tab", file, directory, c.use);
      EXPECT_EQ(c.refused, nullptr) << "used";
    } catch (const FileSafetyFault& fault) {
      ASSERT_NE(c.refused, nullptr) << fault.what();
      const std::string text = fault.what();
      EXPECT_NE(text.find(std::string("tally file polls/x.tab ") + (c.links > 1 ? "has 2 names" : "belongs to")),
                std::string::npos)
          << text;
      EXPECT_NE(text.find(c.refused), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace pollwick
