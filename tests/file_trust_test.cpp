// The door as root in a directory where another local user (nobody) may put
// names, as /tmp is: links that user plants at the poll's files, reports and
// web files, and the poll files, journals and drop file that user plants, end
// the run before the ballot with the victim untouched; links of the door's own
// user are still written through; reports and locks keep nothing of another
// user's; a poll directory open to others is named to the sysop. Nodes run as
// several users of one group share a sysop's poll directory.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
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

  // Gives a file or directory of the poll directory to owner.
  void GiveTo(const std::string& name, uid_t owner) const {
    ASSERT_EQ(::lchown(dir_.PathOf(name).c_str(), owner, owner), 0) << name;
  }

  // Every file of the poll directory and below with its bytes.
  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      const std::string name = fs::relative(entry.path(), dir_.path()).string();
      contents[name] = entry.is_symlink()        ? "-> " + fs::read_symlink(entry.path()).string()
                       : entry.is_regular_file() ? dir_.Read(name).value_or("?")
                                                 : "(directory)";
    }
    return contents;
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

// What another user may plant: a link in a directory of that user's on a
// report's or the web JSON's path, the poll's own files or journals (with
// offsets far past the files), a second name of another file at a poll file,
// the configuration or the drop file, or a link at the drop file. Each ends the run before the ballot with a line
// naming the file and its owner; no file is changed or grown.
TEST_F(FileTrustTest, AnotherUsersPlantsEndTheRunBeforeTheBallotAndChangeNothing) {
  const std::string record = VoterRecordBytes({"SOMEONE", "01-01-2027", 1});
  const std::string far_vote = [&] {
    VoteJournalFields journal;
    journal.tally_existed = true;
    journal.tally_length = 4;
    journal.tally_before = TallyBytes({32767, 32767});
    journal.voter_length = 0;
    journal.record_offset = std::int64_t{5} << 30;
    journal.new_record = record;
    return VoteJournalBytes(journal);
  }();
  const std::string change = [&] {
    ChangeJournalFields journal;
    journal.tally_length = 4;
    journal.tally_before = TallyBytes({0, 32767});
    journal.record_offset = 0;
    journal.old_record = VoterRecordBytes({"SOMEONE", "12-31-1999", 2});
    journal.new_record = record;
    return ChangeJournalBytes(journal);
  }();
  const std::string secret = "ROOT SECRET LINE";
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::string says;  // in the one line the sysop gets
    bool caller = false;
    std::string web;  // POLLWICK_WEB, in the poll directory
  };
  const std::vector<Case> cases = {
      {"LinkInADirectoryOfAnotherUser",
       [&] {
         fs::create_directory(dir_.PathOf("nb"));
         GiveTo("nb", kNobody);
         Plant("nb/tally.txt", vault_.PathOf("victim"), kNobody);
         PollSetup poll = poll_;
         poll.tabulation_plain = "nb/tally.txt";
         dir_.WriteLines("poll.cfg", poll.ConfigLines());
       },
       "symbolic link nb/tally.txt belongs to nobody (uid 65534)", false, ""},
      {"LinkInAWebDirectoryOfAnotherUser",
       [&] {
         fs::create_directory(dir_.PathOf("nbweb"));
         GiveTo("nbweb", kNobody);
         Plant("nbweb/poll.json", vault_.PathOf("victim"), kNobody);
       },
       "symbolic link " + dir_.PathOf("nbweb/poll.json") + " belongs to nobody (uid 65534)", false, "nbweb"},
      {"PlantedVoterFile",
       [&] {
         dir_.Write("poll.log", record);
         GiveTo("poll.log", kNobody);
       },
       "voter file poll.log belongs to nobody (uid 65534)", false, ""},
      {"PlantedTallyFile",
       [&] {
         dir_.Write("poll.tab", TallyBytes({32767, 32767}));
         GiveTo("poll.tab", kNobody);
       },
       "tally file poll.tab belongs to nobody (uid 65534)", false, ""},
      {"PlantedVoteJournalFarOut",
       [&] {
         dir_.Write("poll.log", record);
         dir_.Write("poll.tab", TallyBytes({1, 0}));
         dir_.Write("poll.jnl", far_vote);
         GiveTo("poll.jnl", kNobody);
       },
       "journal file poll.jnl belongs to nobody (uid 65534)", false, ""},
      {"PlantedChangeJournal",
       [&] {
         dir_.Write("poll.log", record);
         dir_.Write("poll.tab", TallyBytes({1, 0}));
         dir_.Write("poll.jnl", change);
         GiveTo("poll.jnl", kNobody);
       },
       "journal file poll.jnl belongs to nobody (uid 65534)", false, ""},
      // Where hard links to others' files are not protected, a name planted
      // beside the poll's may be any file of its owner's.
      {"HardLinkedTallyFile",
       [&] { ASSERT_EQ(::link(vault_.PathOf("victim").c_str(), dir_.PathOf("poll.tab").c_str()), 0); },
       "tally file poll.tab has 2 names (hard links)", false, ""},
      {"PlantedConfiguration", [&] { GiveTo("poll.cfg", kNobody); },
       "config file poll.cfg belongs to nobody (uid 65534)", false, ""},
      {"PlantedDropFile",
       [&] {
         dir_.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "Planted Name", "Nowhere", false));
         GiveTo("DOOR.SYS", kNobody);
       },
       "drop file DOOR.SYS belongs to nobody (uid 65534)", true, ""},
      {"LinkedDropFile",
       [&] {
         vault_.WriteLines("secret", std::vector<std::string>(52, secret));
         Plant("DOOR.SYS", vault_.PathOf("secret"), kNobody);
       },
       "symbolic link DOOR.SYS belongs to nobody (uid 65534)", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : dir_.Names()) fs::remove_all(dir_.PathOf(name));
    dir_.WriteLines("poll.cfg", poll_.ConfigLines());
    c.plant();
    const auto before = Contents();
    const std::vector<std::string> vault_before = vault_.Names();
    std::vector<std::string> environment;
    if (!c.web.empty()) environment.push_back("POLLWICK_WEB=" + dir_.PathOf(c.web));
    DoorProcess door(
        dir_, {.args = c.caller ? std::vector<std::string>{"poll.cfg"} : std::vector<std::string>{"poll.cfg", "/L"},
               .caller = c.caller ? CallerLine::kPty : CallerLine::kNone,
               .environment = environment});
    EXPECT_EQ(door.WaitExit(), 10);
    PumpUntilQuiet();
    EXPECT_EQ(door.sysop().Received().find(" No "), std::string::npos) << "the ballot was shown";
    if (c.caller) {
      EXPECT_EQ(door.caller().Received().find(" No "), std::string::npos) << "the ballot was shown";
    }
    const std::string& line = door.Stderr();
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "not one line: " << Printable(line);
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
    EXPECT_EQ(line.find("local mode"), std::string::npos) << line;
    EXPECT_EQ(Contents(), before);
    EXPECT_EQ(vault_.Read("victim"), kVictimBytes);
    EXPECT_EQ(vault_.Names(), vault_before);
  }
}

// A report another user planted with every special bit, a report of the
// door's own with set-user-ID and others' write, and a lock file of an older
// run that anybody could open: after a vote the reports keep nothing of it,
// and the lock is the door's user's alone, so another user cannot take a
// read lock that would hold every node.
TEST_F(FileTrustTest, ReplacedReportsAndLocksKeepNothingThatLetsOthersIn) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  dir_.Write("results.txt", "planted");
  GiveTo("results.txt", kNobody);
  ASSERT_EQ(::chmod(dir_.PathOf("results.txt").c_str(), 06777), 0);
  dir_.Write("votelog.ans", "the sysop's");
  ASSERT_EQ(::chmod(dir_.PathOf("votelog.ans").c_str(), 04777), 0);
  dir_.Write("poll.lck", "");
  ASSERT_EQ(::chmod(dir_.PathOf("poll.lck").c_str(), 0644), 0);

  DoorProcess door(dir_, {.args = {"poll.cfg", "/L"}});
  ASSERT_TRUE(door.WaitForSysop(" No "));
  door.sysop().Send("\r");
  EXPECT_EQ(door.WaitExit(), 0) << door.Stderr();
  EXPECT_EQ(dir_.Read(poll_.TallyFile()), TallyBytes({1, 0}));
  const auto mode_and_owner = [&](const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::stat(dir_.PathOf(name).c_str(), &info), 0) << name;
    return std::pair<mode_t, uid_t>{info.st_mode & 07777, info.st_uid};
  };
  EXPECT_EQ(mode_and_owner("results.txt"), (std::pair<mode_t, uid_t>{0666 & ~mask, 0}));
  EXPECT_EQ(mode_and_owner("votelog.ans"), (std::pair<mode_t, uid_t>{0775, 0}));
  EXPECT_EQ(mode_and_owner("poll.lck"), (std::pair<mode_t, uid_t>{0640, 0}));
  EXPECT_NE(door.Stderr().find("lock file poll.lck: other users may open it"), std::string::npos) << door.Stderr();

  // The attacker's try at the lock file, as nobody.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    ::_exit(::open(dir_.PathOf("poll.lck").c_str(), O_RDONLY) < 0 && errno == EACCES ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "nobody could open the lock file";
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

// Users and a group of their own for one test, removed again afterwards.
class LocalUsers {
 public:
  explicit LocalUsers(const std::string& tag) : group_("pwt" + tag + "g") {}
  ~LocalUsers() {
    for (const std::string& user : users_) Run("userdel " + user);
    if (group_made_) Run("groupdel " + group_);
  }
  LocalUsers(const LocalUsers&) = delete;
  LocalUsers& operator=(const LocalUsers&) = delete;

  bool MakeGroup() { return group_made_ = Run("groupadd " + group_); }
  // A user without a home whose only group is the test's; false when it cannot be made.
  bool Add(const std::string& name) {
    if (!Run("useradd -M -N -g " + group_ + " -s /usr/sbin/nologin " + name)) return false;
    users_.push_back(name);
    return true;
  }
  const std::string& group() const { return group_; }

 private:
  static bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
  std::string group_;
  bool group_made_ = false;
  std::vector<std::string> users_;
};

// A BBS whose nodes run as several users of one group: the poll directory is
// the sysop's, group-writable and set-group-ID for the nodes' group, the
// configuration the sysop's. Two nodes vote as two users of the group, then
// the sysop rebuilds the reports: all as for the door's own poll.
TEST(GroupNodes, TwoNodesOfOneGroupVoteInTheSysopsDirectoryAndTheSysopRebuilds) {
  if (::geteuid() != 0) GTEST_SKIP() << "running nodes as other users needs root";
  const std::string tag = std::to_string(::getpid());
  const std::string sysop = "pwt" + tag + "s";
  const std::string node_a = "pwt" + tag + "a";
  const std::string node_b = "pwt" + tag + "b";
  LocalUsers users(tag);
  if (!users.MakeGroup() || !users.Add(sysop) || !users.Add(node_a) || !users.Add(node_b)) {
    GTEST_SKIP() << "cannot make local users and a group here (groupadd/useradd)";
  }
  const passwd* sysop_entry = ::getpwnam(sysop.c_str());
  const group* nodes = ::getgrnam(users.group().c_str());
  ASSERT_TRUE(sysop_entry != nullptr && nodes != nullptr);
  const uid_t sysop_uid = sysop_entry->pw_uid;
  const gid_t nodes_gid = nodes->gr_gid;

  ScratchDir dir;
  ASSERT_EQ(::chown(dir.path().c_str(), sysop_uid, nodes_gid), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 02775), 0);
  PollSetup poll;
  poll.choices = {"Yes", "No"};
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("poll.asc", {"The sysop's ballot screen"});
  for (const char* name : {"poll.cfg", "poll.asc"}) {
    ASSERT_EQ(::chown(dir.PathOf(name).c_str(), sysop_uid, nodes_gid), 0);
  }
  // Nodes of one group share their files only when they make them group-writable.
  const mode_t old_mask = ::umask(002);
  const auto as = [](const std::string& user, std::vector<std::string> args) {
    args.insert(args.begin(), {"--reuid=" + user, "--regid=" + std::to_string(::getpwnam(user.c_str())->pw_gid),
                               "--init-groups", kDoorBinary});
    return args;
  };
  const struct {
    const std::string& user;
    const char* caller;
    const char* key;
  } votes[] = {{node_a, "First Caller", "1"}, {node_b, "Second Caller", "2"}};
  for (const auto& vote : votes) {
    SCOPED_TRACE(vote.user);
    dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", vote.caller, "Springfield", false));
    ASSERT_EQ(::chown(dir.PathOf("DOOR.SYS").c_str(), sysop_uid, nodes_gid), 0);
    DoorProcess door(
        dir, {.args = as(vote.user, {"poll.cfg"}), .program = "/usr/bin/setpriv", .caller = CallerLine::kStdio});
    ASSERT_TRUE(door.WaitForCaller("Select a Number: ")) << door.Stderr();
    PumpFor(Milliseconds(150));
    door.caller().Send(std::string(vote.key) + "\r");
    ASSERT_TRUE(door.WaitForCaller("Thank you for voting!")) << door.Stderr();
    EXPECT_EQ(door.WaitExit(), 0) << door.Stderr();
    EXPECT_EQ(door.Stderr().find("refused"), std::string::npos) << door.Stderr();
  }
  DoorProcess rebuild(dir, {.args = as(sysop, {"poll.cfg", "/R"}), .program = "/usr/bin/setpriv"});
  EXPECT_EQ(rebuild.WaitExit(), 0) << rebuild.Stderr();
  ::umask(old_mask);

  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({1, 1}));
  const std::vector<Vote> recorded = ParseVoterFile(dir.Read(poll.VoterFile()).value_or(""));
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].name, "First Caller");
  EXPECT_EQ(recorded[1].name, "Second Caller");
  EXPECT_NE(dir.Read("votelog.txt").value_or("").find("Second Caller"), std::string::npos);
  struct stat lock {};
  ASSERT_EQ(::stat(dir.PathOf("poll.lck").c_str(), &lock), 0);
  EXPECT_EQ(lock.st_mode & 0777, 0660u) << std::oct << lock.st_mode;
  EXPECT_EQ(lock.st_gid, nodes_gid);
}

}  // namespace
}  // namespace pollwick::process_testing
