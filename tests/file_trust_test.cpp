// The door as root in a directory where another local user (nobody) may put
// names, as /tmp is: links that user plants at the poll's files, reports and
// web files end the run before the ballot with the victim untouched; links of the
// door's own user are still written through; a poll directory open to others
// is named to the sysop.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/door_process.h"

namespace pollwick::process_testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const std::string kVictimBytes = std::string("ROOT:only the owner may change this\n") + TallyBytes({2, 0});

// A poll directory where anyone may add names and nobody may take another's
// (mode 1777), and a place only root may touch, holding the victim.
class FileTrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "planting a link for another user needs root";
    poll_.choices = {"Yes", "No"};
    dir_.WriteLines("poll.cfg", poll_.ConfigLines());
    ASSERT_EQ(::chmod(dir_.path().c_str(), 01777), 0);
    ASSERT_EQ(::chmod(vault_.path().c_str(), 0700), 0);
    vault_.Write("victim", kVictimBytes);
    fs::create_directory(vault_.PathOf("inner"));
  }
  // A link in the poll directory, given to owner as the attacker's own would be.
  void Plant(const std::string& name, const std::string& contents, uid_t owner) {
    fs::create_symlink(contents, dir_.PathOf(name));
    ASSERT_EQ(::lchown(dir_.PathOf(name).c_str(), owner, owner), 0);
  }

  std::vector<std::string> WebNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.PathOf("web"))) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchDir dir_;
  ScratchDir vault_;
  PollSetup poll_;
};

TEST_F(FileTrustTest, AnotherUsersLinkEndsTheRunBeforeTheBallotAndTheVictimStaysAsItWas) {
  const struct {
    const char* name;
    const char* link;    // in the poll directory
    const char* points;  // in the vault, or absolute
  } cases[] = {
      {"TallyLink", "poll.tab", "victim"},          {"VoterLink", "poll.log", "victim"},
      {"DanglingLockLink", "poll.lck", "nologin"},  {"JournalLink", "poll.jnl", "victim"},
      {"ReportLink", "results.txt", "victim"},      {"WebPageLink", "web/poll.html", "victim"},
      {"LinkToADirectory", "votelog.txt", "inner"}, {"LinkToADevice", "poll.tab", "/dev/null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : dir_.Names()) {
      if (name != "poll.cfg") fs::remove_all(dir_.PathOf(name));
    }
    // The web directory, like the poll's, open to all and sticky.
    fs::create_directory(dir_.PathOf("web"));
    ASSERT_EQ(::chmod(dir_.PathOf("web").c_str(), 01777), 0);
    const std::string points = c.points[0] == '/' ? c.points : vault_.PathOf(c.points);
    Plant(c.link, points, kNobody);
    const std::vector<std::string> names_before = dir_.Names();
    const std::vector<std::string> web_before = WebNames();
    const std::vector<std::string> vault_before = vault_.Names();
    // The web files are named by the directory POLLWICK_WEB gives.
    const std::string link = std::string(c.link).starts_with("web/") ? dir_.PathOf(c.link) : c.link;

    DoorProcess door(dir_, {.args = {"poll.cfg", "/L"}, .environment = {"POLLWICK_WEB=" + dir_.PathOf("web")}});
    EXPECT_EQ(door.WaitExit(), 10);
    EXPECT_EQ(door.sysop().Received().find(" No "), std::string::npos) << "the ballot was shown";
    const std::string& line = door.Stderr();
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "not one line: " << Printable(line);
    EXPECT_NE(line.find("symbolic link " + link + " belongs to nobody (uid 65534)"), std::string::npos) << line;
    EXPECT_NE(line.find("chown -h root " + link), std::string::npos) << line;
    EXPECT_EQ(vault_.Read("victim"), kVictimBytes);
    EXPECT_EQ(vault_.Names(), vault_before);
    EXPECT_EQ(dir_.Names(), names_before) << "a poll file was left";
    EXPECT_EQ(WebNames(), web_before) << "a web file was left";
  }
}

TEST_F(FileTrustTest, LinksOfTheDoorsUserAreWrittenThroughAndOthersTargetsMustBeFiles) {
  const struct {
    const char* name;
    const char* link;
    const char* points;
    int exit_code;
    const char* victim_after;  // "" when it must be as it was
  } cases[] = {
      {"TallyThroughRootsLink", "poll.tab", "victim", 0, "tally"},
      {"ReportThroughRootsLink", "results.txt", "victim", 0, "report"},
      {"TallyThroughRootsDanglingLink", "poll.tab", "new.tab", 0, "created"},
      {"RootsLinkToADirectory", "votelog.txt", "inner", 10, ""},
      {"RootsLinkToADevice", "poll.log", "/dev/zero", 10, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : dir_.Names()) {
      if (name != "poll.cfg") fs::remove(dir_.PathOf(name));
    }
    vault_.Write("victim", kVictimBytes);
    fs::remove(vault_.PathOf("new.tab"));
    const std::string points = c.points[0] == '/' ? c.points : vault_.PathOf(c.points);
    Plant(c.link, points, 0);

    DoorProcess door(dir_, {.args = {"poll.cfg", "/L"}});
    if (c.exit_code == 0) {
      ASSERT_TRUE(door.WaitForSysop(" No "));
      door.sysop().Send("\r");
    }
    EXPECT_EQ(door.WaitExit(), c.exit_code) << door.Stderr();
    EXPECT_TRUE(fs::is_symlink(dir_.PathOf(c.link)));
    const std::string victim_after = c.victim_after;
    if (victim_after == "tally") {
      // The counts were read from the victim's first bytes and written back there.
      EXPECT_EQ(vault_.Read("victim")->substr(0, 4), TallyBytes({'R' + 'O' * 256 + 1, 'O' + 'T' * 256}));
    } else if (victim_after == "created") {
      EXPECT_EQ(vault_.Read("new.tab"), TallyBytes({1, 0}));
      EXPECT_EQ(vault_.Read("victim"), kVictimBytes);
    } else if (victim_after == "report") {
      EXPECT_NE(vault_.Read("victim")->find("VOTE TABULATION AS OF"), std::string::npos);
    } else {
      EXPECT_EQ(vault_.Read("victim"), kVictimBytes);
      EXPECT_NE(door.Stderr().find("not a regular file"), std::string::npos) << door.Stderr();
      EXPECT_EQ(door.sysop().Received().find(" No "), std::string::npos) << "the ballot was shown";
    }
  }
}

TEST_F(FileTrustTest, PollDirectoryOpenToOthersIsNamedAndTheVoteGoesOn) {
  const struct {
    mode_t mode;
    bool named;
  } cases[] = {{0777, true}, {0775, true}, {01777, true}, {01775, false}, {0755, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    for (const std::string& name : dir_.Names()) {
      if (name != "poll.cfg") fs::remove(dir_.PathOf(name));
    }
    ASSERT_EQ(::chmod(dir_.path().c_str(), c.mode), 0);
    DoorProcess door(dir_, {.args = {"poll.cfg", "/L"}});
    ASSERT_TRUE(door.WaitForSysop(" No "));
    door.sysop().Send("\r");
    EXPECT_EQ(door.WaitExit(), 0);
    EXPECT_EQ(dir_.Read(poll_.TallyFile()), TallyBytes({1, 0}));
    const std::string note = "pollwick: directory " + dir_.path().string() + " may be written by other users";
    const std::size_t first = door.Stderr().find(note);
    EXPECT_EQ(first != std::string::npos, c.named) << door.Stderr();
    if (c.named) {
      EXPECT_EQ(door.Stderr().find(note, first + 1), std::string::npos) << "not one note: " << door.Stderr();
    }
  }
}

}  // namespace
}  // namespace pollwick::process_testing
