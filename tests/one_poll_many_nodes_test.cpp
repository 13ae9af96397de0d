// One poll for every node of a BBS: the poll's files stand beside its
// configuration whatever directory a node starts the door in, each node names
// its own drop file with /D:, and no run ever splits a poll between two
// directories.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/door_process.h"
#include "tests/support/sysop_lines.h"

namespace pollwick::process_testing {
namespace {

namespace fs = std::filesystem;

// The line editor throws away keys typed before it is ready.
using Clock = std::chrono::steady_clock;

PollSetup YesNoPoll(const std::string& base_name) {
  PollSetup poll;
  poll.base_name = base_name;
  poll.choices = {"Yes", "No", "Maybe"};
  return poll;
}

// Every file under the directory with its bytes.
std::map<std::string, std::string> Contents(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    const std::string name = fs::relative(entry.path(), dir.path()).string();
    files[name] = entry.is_regular_file() ? dir.Read(name).value_or("(unreadable)") : "(directory)";
  }
  return files;
}

// A caller without ANSI answers the numbered list.
void VoteByNumber(DoorProcess& door, int choice) {
  ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
  PumpFor(kPromptSettle);
  door.caller().Send(std::to_string(choice) + "\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
}

// The sysop's configuration in poll/, started from the directory above it:
// the vote lands beside the configuration, the caller saw the poll's own
// ballot screen, and nothing of the poll is made where the door ran.
TEST(OnePollManyNodes, PollBesideItsConfigurationWhenStartedFromAbove) {
  ScratchDir dir;
  const PollSetup poll = YesNoPoll("bestbbs");
  fs::create_directory(dir.PathOf("poll"));
  dir.WriteLines("poll/bestbbs.cfg", poll.ConfigLines());
  dir.WriteLines("poll/BESTBBS.ASC", {"The Best BBS ballot"});
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", false));

  DoorProcess door(dir, {.args = {"poll/bestbbs.cfg"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller("The Best BBS ballot"));
  VoteByNumber(door, 2);
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.Stderr(),
            test_support::SysopLine("starting a new poll in " + dir.PathOf("poll") +
                                    ", beside the config file, not in the current directory " + dir.path().string()));

  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"DOOR.SYS", "poll"}));
  const std::vector<Vote> votes = ParseVoterFile(dir.Read("poll/bestbbs.log").value_or(""));
  ASSERT_EQ(votes.size(), 1u);
  EXPECT_EQ(votes[0].name, "Jane Doe");
  EXPECT_EQ(votes[0].choice, 2);
  EXPECT_EQ(dir.Read("poll/bestbbs.tab"), TallyBytes({0, 1, 0}));
  for (const std::string& report : {poll.tabulation_ansi, poll.tabulation_plain, poll.log_ansi, poll.log_plain}) {
    EXPECT_TRUE(dir.Exists("poll/" + report)) << report;
  }

  // /R from the same place rebuilds the reports beside the poll.
  const std::optional<std::string> tabulation = dir.Read("poll/" + poll.tabulation_plain);
  fs::remove(dir.PathOf("poll/" + poll.tabulation_plain));
  DoorProcess rebuild(dir, {.args = {"poll/bestbbs.cfg", "/R"}});
  EXPECT_EQ(rebuild.WaitExit(), 0);
  EXPECT_EQ(dir.Read("poll/" + poll.tabulation_plain), tabulation);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"DOOR.SYS", "poll"}));
}

// An answer a caller adds is kept beside the configuration with the rest of
// the poll, so a node started anywhere else finds it there.
TEST(OnePollManyNodes, AddedAnswerStandsBesideTheConfiguration) {
  ScratchDir dir;
  PollSetup poll = YesNoPoll("bestbbs");
  poll.option_line = "writein";
  fs::create_directory(dir.PathOf("poll"));
  dir.WriteLines("poll/bestbbs.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", false));
  {
    DoorProcess door(dir, {.args = {"poll/bestbbs.cfg"}, .caller = CallerLine::kPty});
    ASSERT_TRUE(door.WaitForCaller("4)  Add your own answer "));
    ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
    PumpFor(kPromptSettle);
    door.caller().Send("4\r");
    ASSERT_TRUE(door.WaitForCaller("Your answer: "));
    PumpFor(kPromptSettle);
    door.caller().Send("Cake\r");
    ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
    EXPECT_EQ(door.WaitExit(), 0);
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"DOOR.SYS", "poll"}));
  EXPECT_NE(dir.Read("poll/bestbbs.add").value_or("").find("\tJane Doe\tCake\r\n"), std::string::npos);
  EXPECT_EQ(dir.Read("poll/bestbbs.tab"), TallyBytes({0, 0, 0, 1}));

  fs::create_directory(dir.PathOf("node2"));
  dir.WriteLines("node2/DOOR.SYS", DoorSysLines("COM1:", "JOHN DOE", "Hometown", false));
  DoorProcess door(dir,
                   {.args = {"../poll/bestbbs.cfg", "/D:DOOR.SYS"}, .directory = "node2", .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller("4)  Cake "));
  VoteByNumber(door, 4);
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(dir.Read("poll/bestbbs.tab"), TallyBytes({0, 0, 0, 2}));
  EXPECT_FALSE(dir.Exists("node2/bestbbs.add"));
}

// Records both where the door runs and beside the configuration: a single
// poll ends before anything is written; in a booth that poll is closed and
// the others take votes.
TEST(OnePollManyNodes, RecordsInTwoDirectoriesAreNeverJoined) {
  ScratchDir dir;
  const PollSetup split = YesNoPoll("split");
  fs::create_directory(dir.PathOf("poll"));
  dir.WriteLines("poll/split.cfg", split.ConfigLines());
  dir.Write("split.log", VoterFileBytes({{"Here Caller", "01-01-2000", 1}}));
  dir.Write("poll/split.tab", TallyBytes({0, 1, 0}));
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", false));
  const std::string fault =
      "poll split has files in " + dir.path().string() + " and in " + dir.PathOf("poll") + ": keep one";

  {
    const auto before = Contents(dir);
    DoorProcess door(dir, {.args = {"poll/split.cfg"}, .caller = CallerLine::kPty});
    EXPECT_EQ(door.WaitExit(), 10);
    EXPECT_EQ(door.Stderr(), test_support::SysopLine(fault));
    EXPECT_EQ(door.caller().Received().find("Select a Number"), std::string::npos);
    EXPECT_NE(door.caller().Received().find("\r\nThis poll cannot be used just now. Please tell the sysop.\r\n"),
              std::string::npos)
        << Printable(door.caller().Received());
    EXPECT_EQ(Contents(dir), before);
  }

  const PollSetup other = YesNoPoll("other");
  dir.WriteLines("other.cfg", other.ConfigLines());
  DoorProcess door(dir, {.args = {"other.cfg", "poll/split.cfg"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller(" 2) " + split.title + " (closed)\r\n"));
  ASSERT_TRUE(door.WaitForCaller("Select a poll, or press Enter to leave: "));
  PumpFor(kPromptSettle);
  door.caller().Send("1\r");
  VoteByNumber(door, 3);
  ASSERT_TRUE(door.WaitForCaller("Select a poll, or press Enter to leave: "));
  PumpFor(kPromptSettle);
  door.caller().Send("\r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.Stderr(), test_support::SysopLine("config file poll/split.cfg, " + fault + "; the poll is closed") +
                               test_support::NewPollLine(dir.path()) +
                               test_support::NoScreenLine(dir.path(), "other.asc"));
  EXPECT_EQ(dir.Read("other.tab"), TallyBytes({0, 0, 1}));
  EXPECT_EQ(dir.Read("split.log"), VoterFileBytes({{"Here Caller", "01-01-2000", 1}}));
  EXPECT_EQ(dir.Read("poll/split.tab"), TallyBytes({0, 1, 0}));
  EXPECT_FALSE(dir.Exists("poll/split.log"));
}

// A poll whose files are where the door runs keeps them there wherever its
// configuration is: the caller's bytes, the sysop's lines and every file are
// those of a run with the configuration beside them.
TEST(OnePollManyNodes, FilesInTheCurrentDirectoryStayThere) {
  const PollSetup poll = YesNoPoll("poll");
  auto run = [&](ScratchDir& dir, const std::string& config) {
    dir.Write(poll.VoterFile(), VoterFileBytes({{"Earlier Caller", "01-01-2000", 3}}));
    dir.Write(poll.TallyFile(), TallyBytes({0, 0, 1}));
    dir.WriteLines("poll.asc", {"The ballot"});
    dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", false));
    dir.WriteLines(config, poll.ConfigLines());
    auto door = std::make_unique<DoorProcess>(dir, DoorSetup{.args = {config}, .caller = CallerLine::kPty});
    VoteByNumber(*door, 1);
    EXPECT_EQ(door->WaitExit(), 0);
    PumpUntilQuiet();
    return door;
  };
  ScratchDir beside;
  const auto as_today = run(beside, "poll.cfg");
  ScratchDir apart;
  fs::create_directory(apart.PathOf("conf"));
  const auto config_apart = run(apart, "conf/poll.cfg");

  EXPECT_TRUE(SameBytes(config_apart->caller().Received(), as_today->caller().Received()));
  EXPECT_EQ(config_apart->Stderr(), as_today->Stderr());
  for (const std::string& name : {poll.VoterFile(), poll.TallyFile(), poll.tabulation_ansi, poll.tabulation_plain,
                                  poll.log_ansi, poll.log_plain}) {
    const std::optional<std::string> expected = beside.Read(name);
    ASSERT_TRUE(expected) << name;
    EXPECT_TRUE(SameBytes(apart.Read(name).value_or("(missing)"), *expected)) << name;
  }
  std::vector<std::string> names = beside.Names();
  std::erase(names, "poll.cfg");
  names.push_back("conf");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(apart.Names(), names);
  EXPECT_EQ(fs::directory_iterator(apart.PathOf("conf"))->path().filename(), "poll.cfg");
}

// Another name of the directory the door runs in is the same directory: its
// records are no second poll.
TEST(OnePollManyNodes, AnotherNameOfTheCurrentDirectoryIsTheSameDirectory) {
  ScratchDir dir;
  const PollSetup poll = YesNoPoll("poll");
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.Write(poll.VoterFile(), VoterFileBytes({{"Earlier Caller", "01-01-2000", 3}}));
  dir.Write(poll.TallyFile(), TallyBytes({0, 0, 1}));
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", false));
  fs::create_directory_symlink(".", dir.PathOf("alias"));
  DoorProcess door(dir, {.args = {"alias/poll.cfg"}, .caller = CallerLine::kPty});
  VoteByNumber(door, 2);
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({0, 1, 1}));
  EXPECT_EQ(door.Stderr(), test_support::NoScreenLine(dir.path(), "poll.asc"));
}

// A node directory holds a link to the one configuration: the poll is where
// the link leads, not where the link is.
TEST(OnePollManyNodes, ConfigurationThroughALinkIsThePollOfItsTarget) {
  ScratchDir dir;
  PollSetup poll = YesNoPoll("poll");
  fs::create_directory(dir.PathOf("poll"));
  fs::create_directory(dir.PathOf("node1"));
  dir.WriteLines("poll/poll.cfg", poll.ConfigLines());
  dir.WriteLines("poll/poll.asc", {"The ballot"});
  fs::create_symlink("../poll/poll.cfg", dir.PathOf("node1/poll.cfg"));
  dir.WriteLines("node1/DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", false));

  DoorProcess door(dir, {.args = {"poll.cfg"}, .directory = "node1", .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller("The ballot"));
  VoteByNumber(door, 1);
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(dir.Read("poll/poll.tab"), TallyBytes({1, 0, 0}));
  EXPECT_EQ(ParseVoterFile(dir.Read("poll/poll.log").value_or("")).size(), 1u);
  std::set<std::string> node_files;
  for (const auto& entry : fs::directory_iterator(dir.PathOf("node1"))) node_files.insert(entry.path().filename());
  EXPECT_EQ(node_files, (std::set<std::string>{"DOOR.SYS", "poll.cfg"}));
}

// A link to the configuration that another user owns places no poll: the
// run ends naming the link, and nothing of the poll is made on either side.
TEST(OnePollManyNodes, ConfigurationThroughALinkOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  constexpr uid_t kNobodyUser = 65534;
  ScratchDir dir;
  const PollSetup poll = YesNoPoll("poll");
  fs::create_directory(dir.PathOf("poll"));
  fs::create_directory(dir.PathOf("node1"));
  dir.WriteLines("poll/poll.cfg", poll.ConfigLines());
  fs::create_symlink("../poll/poll.cfg", dir.PathOf("node1/poll.cfg"));
  ASSERT_EQ(::lchown(dir.PathOf("node1/poll.cfg").c_str(), kNobodyUser, kNobodyUser), 0);
  dir.WriteLines("node1/DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", false));
  DoorProcess door(dir, {.args = {"poll.cfg"}, .directory = "node1", .caller = CallerLine::kPty});
  EXPECT_EQ(door.WaitExit(), 10);
  EXPECT_NE(door.Stderr().find("symbolic link poll.cfg belongs to nobody (uid 65534), refused"), std::string::npos)
      << door.Stderr();
  EXPECT_FALSE(dir.Exists("poll/poll.tab"));
  EXPECT_FALSE(dir.Exists("node1/poll.tab"));
}

struct Node {
  std::string directory;
  std::string drop_file;
  std::vector<std::string> (*caller)(const std::string& name);
};

std::vector<std::string> DoorSysOf(const std::string& name) { return DoorSysLines("COM1:", name, "Node 1", false); }
std::vector<std::string> DorInfoOf(const std::string& name) {
  return DorInfoLines(name.substr(0, name.find(' ')), name.substr(name.find(' ') + 1), "Node 2", false);
}
std::vector<std::string> ChainTxtOf(const std::string& name) { return ChainTxtLines(name, false); }
std::vector<std::string> Door32SysOf(const std::string& name) {
  return {"1", "1", "38400", "Test BBS", "1", name, "alias", "30", "60", "0", "4"};
}

// Four nodes, each started in its own directory with its own kind of drop
// file named by /D:, one configuration for all of them, twenty callers each:
// one poll, as many records as counts, every caller recorded once. A node's
// next caller starts as the last one is thanked (the vote is stored by then),
// so the nodes keep meeting at the poll's lock.
TEST(OnePollManyNodes, FourNodesWithOneConfigurationKeepOnePoll) {
  constexpr int kRounds = 20;
  ScratchDir dir;
  PollSetup poll = YesNoPoll("poll");
  poll.drop_file = "UNUSED";
  poll.drop_kind = "";
  fs::create_directory(dir.PathOf("poll"));
  dir.WriteLines("poll/poll.cfg", poll.ConfigLines());
  dir.WriteLines("poll/poll.asc", {"The ballot"});
  const Node nodes[] = {{"node1", "DOOR.SYS", DoorSysOf},
                        {"node2", "dorinfo2.def", DorInfoOf},
                        {"node3", "CHAIN.TXT", ChainTxtOf},
                        {"node4", "door32.sys", Door32SysOf}};
  for (const Node& node : nodes) fs::create_directory(dir.PathOf(node.directory));

  // Each node goes at its own pace: its next caller starts once the last
  // one is thanked, so the nodes keep meeting at the poll's lock.
  struct NodeRun {
    int round = 0;
    std::unique_ptr<DoorProcess>* door = nullptr;
    std::string name;
    std::optional<Clock::time_point> prompt_seen;
    bool voted = false;
  };
  std::vector<std::unique_ptr<DoorProcess>> doors;
  doors.reserve(std::size(nodes) * kRounds);
  std::map<std::string, int> chosen;
  std::vector<NodeRun> runs(std::size(nodes));
  auto start = [&](std::size_t n) {
    const Node& node = nodes[n];
    NodeRun& run = runs[n];
    run.name = "Caller N" + std::to_string(n + 1) + "r" + std::to_string(run.round);
    dir.WriteLines(node.directory + "/" + node.drop_file, node.caller(run.name));
    chosen[run.name] = (run.round + static_cast<int>(n)) % 3 + 1;
    doors.push_back(std::make_unique<DoorProcess>(dir, DoorSetup{.args = {"../poll/poll.cfg", "/D:" + node.drop_file},
                                                                 .directory = node.directory,
                                                                 .caller = CallerLine::kPty,
                                                                 .sysop_pty = false}));
    run.door = &doors.back();
    run.prompt_seen.reset();
    run.voted = false;
  };
  for (std::size_t n = 0; n < std::size(nodes); ++n) start(n);
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(120);
  std::size_t nodes_done = 0;
  while (nodes_done < std::size(nodes)) {
    ASSERT_LT(Clock::now(), give_up) << "the nodes did not get through their callers";
    PumpStreams(Milliseconds(20));
    for (std::size_t n = 0; n < std::size(nodes); ++n) {
      NodeRun& run = runs[n];
      if (run.round == kRounds) continue;
      DoorProcess& door = **run.door;
      ASSERT_FALSE(door.Ended()) << run.name << ": " << Printable(door.Stderr());
      if (!run.prompt_seen) {
        if (door.caller().master().Find("Select a Number: ")) run.prompt_seen = Clock::now();
      } else if (!run.voted) {
        if (Clock::now() - *run.prompt_seen < kPromptSettle) continue;
        door.caller().Send(std::to_string(chosen[run.name]) + "\r");
        run.voted = true;
      } else if (door.caller().master().Find("Thank you for voting!")) {
        if (++run.round == kRounds) {
          ++nodes_done;
        } else {
          start(n);
        }
      }
    }
  }
  for (auto& door : doors) EXPECT_EQ(door->WaitExit(), 0) << Printable(door->Stderr());

  const std::vector<Vote> votes = ParseVoterFile(dir.Read("poll/poll.log").value_or(""));
  EXPECT_EQ(votes.size(), chosen.size());
  std::map<std::string, int> recorded;
  std::vector<int> counts(3, 0);
  for (const Vote& vote : votes) {
    EXPECT_EQ(recorded.count(vote.name), 0u) << vote.name << " recorded twice";
    recorded[vote.name] = vote.choice;
    if (vote.choice >= 1 && vote.choice <= 3) ++counts[static_cast<std::size_t>(vote.choice - 1)];
  }
  EXPECT_EQ(recorded, chosen);
  EXPECT_EQ(dir.Read("poll/poll.tab"), TallyBytes(counts));
  std::vector<std::string> top;
  for (const Node& node : nodes) {
    top.push_back(node.directory);
    std::set<std::string> node_files;
    for (const auto& entry : fs::directory_iterator(dir.PathOf(node.directory))) {
      node_files.insert(entry.path().filename());
    }
    EXPECT_EQ(node_files, std::set<std::string>{node.drop_file}) << node.directory;
  }
  top.push_back("poll");
  EXPECT_EQ(dir.Names(), top);
}

// A /D: drop file that is not there on a node with a serial line: the run
// ends with the line naming it, and nobody votes as the sysop.
TEST(OnePollManyNodes, MissingDropFileWordEndsTheRunWithoutALocalSession) {
  ScratchDir dir;
  const PollSetup poll = YesNoPoll("poll");
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", false));
  const auto before = Contents(dir);
  DoorProcess door(dir, {.args = {"poll.cfg", "/D:node7/DOOR.SYS"}, .caller = CallerLine::kPty});
  EXPECT_EQ(door.WaitExit(), 10);
  EXPECT_EQ(door.Stderr(),
            test_support::SysopLine("drop file node7/DOOR.SYS (/D:node7/DOOR.SYS): no such file; a drop file named "
                                    "on the command line is never left for local mode"));
  EXPECT_EQ(Contents(dir), before);
  EXPECT_EQ(door.caller().Received(), "");
}

// A /D: word the door cannot take is a set-up fault however the rest reads.
TEST(OnePollManyNodes, DropFileWordsThatCannotBeTakenEndTheRun) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{"poll.cfg", "/D:"}, "command line: /D: names no drop file (/D:PATH)"},
      {{"poll.cfg", "/D:DOOR.SYS", "/d:DOOR.SYS"},
       "command line: /d:DOOR.SYS is a second drop file after /D:DOOR.SYS; a run reads one drop file"},
      {{"poll.cfg", "/D:node+1/DOOR.SYS"},
       "drop file node+1/DOOR.SYS (/D:node+1/DOOR.SYS): not a usable file name; a drop file named on the command "
       "line is never left for local mode"},
      {{"poll.cfg", "/D:caller.dat"},
       "drop file caller.dat (/D:caller.dat): its name does not tell its kind and configuration line 2 names none "
       "the door reads (1, 2, 3 or 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    ScratchDir dir;
    PollSetup poll = YesNoPoll("poll");
    poll.drop_kind = "DOOR.SYS";
    dir.WriteLines("poll.cfg", poll.ConfigLines());
    dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JANE DOE", "Hometown", false));
    dir.WriteLines("caller.dat", DoorSysLines("COM1:", "JANE DOE", "Hometown", false));
    DoorProcess door(dir, {.args = c.args, .caller = CallerLine::kPty});
    EXPECT_EQ(door.WaitExit(), 10);
    EXPECT_EQ(door.Stderr(), test_support::SysopLine(c.line));
    EXPECT_FALSE(dir.Exists(poll.VoterFile()));
  }
}

// With /L the sysop votes at the console and the /D: word is only noted.
TEST(OnePollManyNodes, LocalModeLeavesTheDropFileWordAside) {
  ScratchDir dir;
  const PollSetup poll = YesNoPoll("poll");
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  DoorProcess door(dir, {.args = {"poll.cfg", "/L", "/D:missing/DOOR.SYS"}});
  ASSERT_TRUE(door.WaitForSysop("Maybe"));
  PumpFor(kPromptSettle);
  door.sysop().Send("\r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.Stderr(), test_support::SysopLine("command line: /D:missing/DOOR.SYS is not used: /L runs the door "
                                                   "in local mode without a drop file") +
                               test_support::NewPollLine(dir.path()) +
                               test_support::NoScreenLine(dir.path(), "poll.asc"));
  ASSERT_EQ(ParseVoterFile(dir.Read(poll.VoterFile()).value_or("")).size(), 1u);
}

// The drop file named where a poll would be is no poll: the single poll's
// ballot, not a booth's menu with a closed row.
TEST(OnePollManyNodes, DropFileNamedAsALaterWordIsNoPoll) {
  ScratchDir dir;
  PollSetup poll = YesNoPoll("poll");
  poll.drop_file = "node1.sys";
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("poll.asc", {"The ballot"});
  dir.WriteLines("node1.sys", DoorSysLines("COM1:", "JANE DOE", "Hometown", false));
  dir.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "OTHER ONE", "Hometown", false));
  DoorProcess door(dir, {.args = {"poll.cfg", "DOOR.SYS", "node1.sys"}, .caller = CallerLine::kPty});
  ASSERT_TRUE(door.WaitForCaller("The ballot"));
  VoteByNumber(door, 1);
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.caller().Received().find("Select a poll"), std::string::npos);
  EXPECT_EQ(door.Stderr(),
            test_support::SysopLine("DOOR.SYS on the command line is a drop file, not a poll; use /D:DOOR.SYS") +
                test_support::SysopLine("node1.sys on the command line is a drop file, not a poll; use /D:node1.sys") +
                test_support::NewPollLine(dir.path()));
}

// Between calls the node's /D: drop file is not there: the check says so and
// goes on to the poll; at a call it must be there.
TEST(OnePollManyNodes, CheckGoesOnPastADropFileWordNotThereYet) {
  ScratchDir dir;
  const PollSetup poll = YesNoPoll("poll");
  fs::create_directory(dir.PathOf("poll"));
  fs::create_directory(dir.PathOf("node1"));
  dir.WriteLines("poll/poll.cfg", poll.ConfigLines());
  DoorProcess check(dir, {.args = {"--check", "../poll/poll.cfg", "/D:DOOR.SYS"}, .directory = "node1"});
  EXPECT_EQ(check.WaitExit(), 0);
  PumpUntilQuiet();
  const std::string out = check.sysop().Received();
  EXPECT_NE(out.find("note  drop file DOOR.SYS: not there yet (the BBS writes it at each call); the caller, the port "
                     "and the time it gives are not checked"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("the poll's files are in " + dir.PathOf("poll") +
                     ", beside the config file (the current "
                     "directory " +
                     dir.PathOf("node1") + " holds none of them); it takes new files"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("note  starting a new poll in " + dir.PathOf("poll") + ", beside the config file"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace pollwick::process_testing
