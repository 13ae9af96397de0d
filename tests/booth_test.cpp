// A booth of several polls in one run: the caller picks polls from a menu,
// votes in each through the single poll's own ballot, and sees the vote on a
// second visit. Each poll's files come out exactly as a single-poll run of
// the same vote writes them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/door_process.h"
#include "tests/support/sysop_lines.h"

namespace pollwick::process_testing {
namespace {

// The escape sequence a terminal sends for its cursor-down key.
const std::string kDown = "\x1b[B";
const std::string kPlainMenuPrompt = "Select a poll, or press Enter to leave: ";
const std::string kAnsiMenuPrompt = "Select a poll, or press Q to leave: ";
// Each DOOR.SYS carries this one name, so the second visit comes from the caller whose votes are
// already stored. The voter seeded into the first poll has another name, which leaves that poll
// unmarked for this caller.
const std::string kCaller = "JOHN Q. PUBLIC";

// The voter file, the tally and the four reports: the set that has to match, byte for byte,
// between a booth run and a single-poll run.
std::vector<std::string> PollFiles(const PollSetup& poll) {
  return {poll.VoterFile(),      poll.TallyFile(), poll.tabulation_ansi,
          poll.tabulation_plain, poll.log_ansi,    poll.log_plain};
}

// The ansi flag decides both what the drop file says of the caller's terminal and which keys
// Caller presses; line decides how the caller is connected.
struct BoothCase {
  const char* label;
  bool ansi;
  CallerLine line;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside BoothCase;
// failures then show the label instead of the struct's raw bytes.
void PrintTo(const BoothCase& c, std::ostream* out) { *out << c.label; }

// Drives one caller through menus and ballots.
class Caller {
 public:
  // Only a reference to the door is kept, so the DoorProcess must outlive its Caller; the tests
  // declare the door first for that reason.
  Caller(DoorProcess& door, bool ansi) : door_(door), ansi_(ansi) {}

  bool AtMenu() { return door_.WaitForCaller(ansi_ ? kAnsiMenuPrompt : kPlainMenuPrompt); }

  // Waits for the echo of each digit before it sends the next, then presses Enter. An empty string
  // sends Enter alone, which is how Leave answers the plain prompt.
  void Type(const std::string& digits) {
    PumpFor(kPromptSettle);
    for (const char digit : digits) {
      door_.caller().Send(std::string(1, digit));
      ASSERT_TRUE(door_.WaitForCaller(std::string(1, digit)));
    }
    door_.caller().Send("\r");
  }

  // Moves the highlight down `moves` rows, each once the last has been drawn.
  void Arrow(int moves, const std::vector<std::string>& highlighted) {
    PumpFor(kPromptSettle);
    for (int i = 0; i < moves; ++i) {
      door_.caller().Send(kDown);
      // Entry 0 is the row lit before any key, so press i lights entry i + 1 and the list needs at
      // least moves + 1 entries. Three moves wait for entries 1, 2 and 3; zero moves go straight
      // to Enter.
      ASSERT_TRUE(door_.WaitForCaller(highlighted[static_cast<std::size_t>(i + 1)]));
    }
    door_.caller().Send("\r");
  }

  // The ballot of poll, answered with choice: by number, or with the arrows
  // in the ANSI list.
  void Vote(const PollSetup& poll, int choice) {
    if (!ansi_) {
      ASSERT_TRUE(door_.WaitForCaller("Select a Number: "));
      Type(std::to_string(choice));
    } else {
      // The highlight is expected as a bar as wide as the longest item, so shorter items are
      // filled with spaces before they are compared with the caller's bytes.
      std::size_t width = 0;
      for (const std::string& item : poll.Items()) width = std::max(width, item.size());
      std::vector<std::string> highlighted;
      for (std::string item : poll.Items()) {
        item.resize(width, ' ');
        highlighted.push_back(Color(0, 7) + item);
      }
      ASSERT_TRUE(door_.WaitForCaller(highlighted[0]));
      // The ballot opens with its first item lit, so choice 1 needs no arrow and choice 4 needs
      // three.
      Arrow(choice - 1, highlighted);
    }
    ASSERT_TRUE(door_.WaitForCaller("Thank you for voting!"));
  }

  void Leave() {
    PumpFor(kPromptSettle);
    // The ANSI menu takes q by itself, without Enter; the plain menu leaves on an empty entry.
    ansi_ ? door_.caller().Send("q") : Type("");
  }

 private:
  DoorProcess& door_;
  bool ansi_;
};

// The port is given as COM1: for callers on standard input and output as well; the real connection
// is set by the DoorProcess setup, not here.
std::vector<std::string> DoorSys(bool ansi) { return DoorSysLines("COM1:", kCaller, "Springfield, USA", ansi); }

class BoothVote : public ::testing::TestWithParam<BoothCase> {};

TEST_P(BoothVote, VotesInTwoPollsLikeSinglePollRunsThenSeesThemVoted) {
  const BoothCase& c = GetParam();
  ScratchDir dir;
  const PollSetup first = BoothPoll("first", "Best door game?", {"Trade Wars", "Legend of the Red Dragon"});
  const PollSetup second = BoothPoll("second", "Favourite modem speed?", {"2400", "9600", "14400", "28800"});
  const PollSetup third = BoothPoll("third", "Shall we add a chat room?", {"Yes", "No", "Only at night"});
  dir.WriteLines("first.cfg", first.ConfigLines());
  dir.WriteLines("second.cfg", second.ConfigLines());
  // A path whose directories upper-case to every switch: none is taken from it.
  const std::filesystem::path far_dir = dir.path() / "Show" / "Local" / "Utf" / "Rebuild" / "Change";
  std::filesystem::create_directories(far_dir);
  const std::string third_config = (far_dir / "third.cfg").string();
  dir.WriteLines(std::filesystem::relative(third_config, dir.path()).string(), third.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSys(c.ansi));
  // The third poll's files and screen stand beside its configuration.
  const std::string third_dir = std::filesystem::relative(far_dir, dir.path()).string() + "/";
  for (const PollSetup* poll : {&first, &second}) dir.WriteLines(poll->base_name + ".asc", {poll->title});
  dir.WriteLines(third_dir + third.base_name + ".asc", {third.title});
  const std::string first_voters = VoterFileBytes({{"Early Bird", "12-01-1998", 2}});
  dir.Write(first.VoterFile(), first_voters);
  dir.Write(first.TallyFile(), TallyBytes({0, 1}));
  const std::vector<std::string> args{"first.cfg", "second.cfg", third_config};

  {
    DoorProcess door(dir, {.args = args, .caller = c.line});
    Caller caller(door, c.ansi);
    ASSERT_TRUE(caller.AtMenu());
    caller.Type("2");
    caller.Vote(second, 4);
    ASSERT_TRUE(caller.AtMenu());
    if (c.ansi) {
      ASSERT_NO_FATAL_FAILURE(
          caller.Arrow(2, {Color(0, 7) + " 1) " + first.title, Color(0, 7) + " 2) " + second.title + " (voted)",
                           Color(0, 7) + " 3) " + third.title}));
    } else {
      caller.Type("3");
    }
    caller.Vote(third, 2);
    ASSERT_TRUE(caller.AtMenu());
    caller.Leave();
    EXPECT_EQ(door.WaitExit(), 0);
    EXPECT_EQ(door.Stderr(), test_support::NewPollLine(dir.path()) +
                                 test_support::SysopLine("starting a new poll in " + far_dir.string() +
                                                         ", beside the config file, not in the current directory " +
                                                         dir.path().string()));
  }

  // What a single-poll run of the same vote writes.
  for (const auto& [poll, choice] : {std::pair{&second, 4}, std::pair{&third, 2}}) {
    SCOPED_TRACE(poll->base_name);
    const std::string poll_dir = poll == &third ? third_dir : "";
    ScratchDir single;
    single.WriteLines("poll.cfg", poll->ConfigLines());
    single.WriteLines("DOOR.SYS", DoorSys(c.ansi));
    single.WriteLines(poll->base_name + ".asc", {poll->title});
    DoorProcess door(single, {.args = {"poll.cfg"}, .caller = c.line});
    Caller caller(door, c.ansi);
    caller.Vote(*poll, choice);
    EXPECT_EQ(door.WaitExit(), 0);
    for (const std::string& name : PollFiles(*poll)) {
      const std::optional<std::string> expected = single.Read(name);
      ASSERT_TRUE(expected) << name;
      EXPECT_TRUE(SameBytes(dir.Read(poll_dir + name).value_or("(missing)"), *expected)) << name;
      if (!poll_dir.empty()) {
        EXPECT_FALSE(dir.Exists(name)) << name << " in the directory the door ran in";
      }
    }
  }
  EXPECT_EQ(dir.Read(first.VoterFile()), first_voters);
  EXPECT_EQ(dir.Read(first.TallyFile()), TallyBytes({0, 1}));
  EXPECT_FALSE(dir.Exists(first.log_plain));

  // The second visit: both polls marked, poll 2 shows the results and the
  // caller's vote, and no ballot.
  DoorProcess door(dir, {.args = args, .caller = c.line});
  Caller caller(door, c.ansi);
  ASSERT_TRUE(door.WaitForCaller(" 1) " + first.title + "\r\n"));
  ASSERT_TRUE(door.WaitForCaller(" 2) " + second.title + " (voted)\r\n"));
  ASSERT_TRUE(door.WaitForCaller(" 3) " + third.title + " (voted)\r\n"));
  ASSERT_TRUE(caller.AtMenu());
  caller.Type("2");
  ASSERT_TRUE(door.WaitForCaller("\r\nYour vote: 4) 28800\r\n"));
  ASSERT_TRUE(door.WaitForCaller("Press a key"));
  PumpFor(kPromptSettle);
  door.caller().Send(" ");
  ASSERT_TRUE(caller.AtMenu());
  caller.Leave();
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.caller().Received().find("Select a Number"), std::string::npos);
  // The menu of the second visit, byte for byte after the clear.
  std::string menu = (c.ansi ? std::string(kAnsiClear) : "\x0c") + "Polls\r\n\r\n";
  const std::string color = c.ansi ? Color(3, 0) : "";
  menu += color + " 1) " + first.title + "\r\n" + color + " 2) " + second.title + " (voted)\r\n" + color + " 3) " +
          third.title + " (voted)\r\n";
  menu += c.ansi ? "\x1b[0m" + kAnsiMenuPrompt + "\x1b[3;1H" + Color(0, 7) + " 1) " + first.title + "\x1b[6;37H\x1b[0m"
                 : kPlainMenuPrompt;
  EXPECT_NE(door.caller().Received().find(menu), std::string::npos) << Printable(door.caller().Received());
}

// The labels become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Callers, BoothVote,
                         ::testing::Values(BoothCase{"PlainSerial", false, CallerLine::kPty},
                                           BoothCase{"AnsiSerial", true, CallerLine::kPty},
                                           BoothCase{"PlainStdio", false, CallerLine::kStdio},
                                           BoothCase{"AnsiStdio", true, CallerLine::kStdio}),
                         [](const auto& test) { return std::string(test.param.label); });

TEST(BoothMenu, PollWithAConfigurationFaultIsClosedAndTheOthersWork) {
  ScratchDir dir;
  const PollSetup first = BoothPoll("first", "Best door game?", {"Trade Wars", "Legend of the Red Dragon"});
  const PollSetup broken = BoothPoll("broken", "Only one choice", {"Yes"});
  const PollSetup third = BoothPoll("third", "Shall we add a chat room?", {"Yes", "No"});
  dir.WriteLines("first.cfg", first.ConfigLines());
  dir.WriteLines("broken.cfg", broken.ConfigLines());
  dir.WriteLines("third.cfg", third.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSys(false));
  dir.WriteLines("third.asc", {third.title});

  DoorProcess door(dir, {.args = {"first.cfg", "broken.cfg", "third.cfg", "stray"}, .caller = CallerLine::kPty});
  Caller caller(door, false);
  ASSERT_TRUE(door.WaitForCaller(" 2) Only one choice (closed)\r\n"));
  ASSERT_TRUE(caller.AtMenu());
  // A closed poll and a number out of range show the menu again.
  for (const char* entry : {"2", "4", "0"}) {
    caller.Type(entry);
    ASSERT_TRUE(caller.AtMenu()) << entry;
  }
  caller.Type("3");
  caller.Vote(third, 1);
  ASSERT_TRUE(caller.AtMenu());
  // The sysop's screen mirrors the menu above the status line, as for a single poll.
  PumpUntilQuiet();
  const std::vector<std::string> screen = TerminalLines(door.sysop().Received());
  const auto top = std::find(screen.rbegin(), screen.rend(), "Polls");
  ASSERT_NE(top, screen.rend());
  const std::size_t row1 = static_cast<std::size_t>(screen.rend() - top - 1);
  ASSERT_GE(screen.size(), row1 + 25);
  EXPECT_EQ(screen[row1 + 4], " 3) " + third.title + " (voted)");
  EXPECT_EQ(screen[row1 + 5], kPlainMenuPrompt.substr(0, kPlainMenuPrompt.size() - 1));
  EXPECT_NE(screen[row1 + 23].find("Pollwick v2.00"), std::string::npos) << screen[row1 + 23];
  EXPECT_NE(screen[row1 + 24].find("Minutes Left: 59"), std::string::npos) << screen[row1 + 24];
  caller.Leave();
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(ParseVoterFile(dir.Read(third.VoterFile()).value_or("")).size(), 1u);
  ExpectNothingVoted(dir, broken);
  EXPECT_EQ(door.Stderr(),
            "pollwick: command line: stray is neither a switch nor an existing file; ignored\n"
            "pollwick: config file broken.cfg, lines 15-24: fewer than two voting choices; the poll is closed\n" +
                test_support::NewPollLine(dir.path()));
}

// With POLLWICK_WEB every publish rewrites the index of the pages in the
// web directory: /R of a poll outside the booth, then a vote in a booth
// (after the poll's own lock is let go and before the caller is thanked).
// It lists every poll published there, whoever published it, by base name;
// a poll with nothing published yet is not listed.
TEST(BoothMenu, EveryPublishRewritesTheWebIndexOfThePollsPublished) {
  ScratchDir dir;
  const PollSetup first = BoothPoll("first", "Best door game?", {"Trade Wars", "Legend of the Red Dragon"});
  const PollSetup second = BoothPoll("second", "Chat & <more>?", {"Yes", "No"});
  const PollSetup other = BoothPoll("other", "Elsewhere", {"Here", "There"});
  dir.WriteLines("first.cfg", first.ConfigLines());
  dir.WriteLines("second.cfg", second.ConfigLines());
  dir.WriteLines("other.cfg", other.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSys(false));
  std::filesystem::create_directory(dir.PathOf("web"));
  {
    DoorProcess rebuild(dir, {.args = {"other.cfg", "/R"}, .environment = {"POLLWICK_WEB=" + dir.PathOf("web")}});
    EXPECT_EQ(rebuild.WaitExit(), 0) << rebuild.Stderr();
    const std::optional<std::string> index = dir.Read("web/index.html");
    ASSERT_TRUE(index.has_value()) << "/R wrote no index";
    EXPECT_NE(index->find("<li><a href=\"other.html\">Elsewhere</a>: 0 votes</li>"), std::string::npos) << *index;
  }

  DoorProcess door(dir, {.args = {"first.cfg", "second.cfg"},
                         .caller = CallerLine::kPty,
                         .environment = {"POLLWICK_WEB=" + dir.PathOf("web")}});
  Caller caller(door, false);
  ASSERT_TRUE(caller.AtMenu());
  caller.Type("2");
  caller.Vote(second, 1);
  ASSERT_TRUE(caller.AtMenu());
  caller.Leave();
  EXPECT_EQ(door.WaitExit(), 0) << door.Stderr();

  const std::optional<std::string> index = dir.Read("web/index.html");
  ASSERT_TRUE(index.has_value());
  EXPECT_NE(index->find("<ul>\n<li><a href=\"other.html\">Elsewhere</a>: 0 votes</li>\n"
                        "<li><a href=\"second.html\">Chat &amp; &lt;more&gt;?</a>: 1 vote</li>\n</ul>"),
            std::string::npos)
      << *index;
  EXPECT_TRUE(dir.Read("web/second.json").has_value());
  EXPECT_FALSE(dir.Read("web/first.json").has_value());
}

// The index is the door's only lock beyond the poll's: held elsewhere, it is
// tried for a moment within the caller's call and then left to the next
// publish, and a JSON another user planted in an open web directory shows
// no fake poll on it.
TEST(BoothMenu, WebIndexHeldElsewhereOrPlantedIsLeftAndTheCallerThanked) {
  const bool root = ::geteuid() == 0;
  for (const bool plant : {false, true}) {
    SCOPED_TRACE(plant ? "planted JSON" : "lock held");
    if (plant && !root) {
      std::cout << "[  SKIPPED ] planting a JSON of another user needs root\n";
      continue;
    }
    ScratchDir dir;
    const PollSetup first = BoothPoll("first", "Best door game?", {"Trade Wars", "Legend of the Red Dragon"});
    const PollSetup second = BoothPoll("second", "Chat?", {"Yes", "No"});
    dir.WriteLines("first.cfg", first.ConfigLines());
    dir.WriteLines("second.cfg", second.ConfigLines());
    dir.WriteLines("DOOR.SYS", DoorSys(false));
    const std::string web = dir.PathOf("web");
    std::filesystem::create_directory(web);
    ASSERT_EQ(::chmod(web.c_str(), 01777), 0);
    dir.Write("web/index.html", "as it was");
    int lock_fd = -1;
    if (plant) {
      dir.Write("web/first.json", "{\"title\": \"Fake poll\", \"total\": 99999, \"choices\": []}");
      ASSERT_EQ(::chown(dir.PathOf("web/first.json").c_str(), 65534, 65534), 0);
    } else {
      // A lock of another process, as the holder of a read lock on it had.
      lock_fd = ::open(dir.PathOf("web/.index.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(lock_fd, 0);
      struct flock lock {};
      lock.l_type = F_RDLCK;
      lock.l_whence = SEEK_SET;
      ASSERT_EQ(::fcntl(lock_fd, F_SETLK, &lock), 0);
    }

    DoorProcess door(
        dir, {.args = {"first.cfg", "second.cfg"}, .caller = CallerLine::kPty, .environment = {"POLLWICK_WEB=" + web}});
    Caller caller(door, false);
    ASSERT_TRUE(caller.AtMenu());
    caller.Type("2");
    caller.Vote(second, 1);
    ASSERT_TRUE(caller.AtMenu());
    caller.Leave();
    EXPECT_EQ(door.WaitExit(), 0) << door.Stderr();
    if (lock_fd >= 0) ::close(lock_fd);

    EXPECT_EQ(ParseVoterFile(dir.Read(second.VoterFile()).value_or("")).size(), 1u);
    const std::string index = dir.Read("web/index.html").value_or("");
    if (plant) {
      EXPECT_EQ(index.find("Fake poll"), std::string::npos) << index;
      EXPECT_EQ(index.find("99999"), std::string::npos) << index;
      EXPECT_EQ(index.find("first"), std::string::npos) << index;
      EXPECT_NE(index.find("<li><a href=\"second.html\">Chat?</a>: 1 vote</li>"), std::string::npos) << index;
      EXPECT_NE(door.Stderr().find("first.json belongs to nobody (uid 65534)"), std::string::npos) << door.Stderr();
    } else {
      EXPECT_EQ(index, "as it was");
      EXPECT_NE(door.Stderr().find("web index in " + web + " left as it was"), std::string::npos) << door.Stderr();
      EXPECT_EQ(door.caller().Received().find("Another node"), std::string::npos) << "a wait line was shown";
    }
  }
}

// A poll whose vote could not be stored safely ends the whole run, as it
// would a single poll's, before the caller sees the menu.
TEST(BoothMenu, FileFaultInAnyPollEndsTheRunBeforeTheMenu) {
  ScratchDir dir;
  const PollSetup first = BoothPoll("first", "Best door game?", {"Trade Wars", "Legend of the Red Dragon"});
  const PollSetup third = BoothPoll("third", "Shall we add a chat room?", {"Yes", "No"});
  dir.WriteLines("first.cfg", first.ConfigLines());
  dir.WriteLines("third.cfg", third.ConfigLines());
  dir.WriteLines("DOOR.SYS", DoorSys(false));
  std::filesystem::create_directory(dir.path() / third.tabulation_plain);

  DoorProcess door(dir, {.args = {"first.cfg", "third.cfg"}, .caller = CallerLine::kPty});
  EXPECT_EQ(door.WaitExit(), 10);
  PumpUntilQuiet();
  EXPECT_EQ(door.caller().Received().find("Polls"), std::string::npos);
  EXPECT_NE(door.Stderr().find(third.tabulation_plain), std::string::npos) << door.Stderr();
  EXPECT_EQ(std::count(door.Stderr().begin(), door.Stderr().end(), '\n'), 1) << door.Stderr();
  ExpectNothingVoted(dir, first);
}

// Faults of the booth as a whole end the run before the caller's line is used.
TEST(BoothMenu, TooManyPollsOrSharedFilesEndTheRunWithOneLine) {
  struct Case {
    const char* label;
    std::vector<std::string> bases;
    std::string stderr_start;
  };
  std::vector<std::string> many;
  for (int i = 1; i <= 21; ++i) many.push_back("poll" + std::to_string(i));
  const Case cases[] = {
      {"shared",
       {"alpha", "beta", "ALPHA"},
       "pollwick: config files alpha.cfg and ALPHA2.cfg name the same poll files (base name ALPHA)"},
      {"too many", many, "pollwick: a booth holds at most 20 polls; 21 config files named, too many: poll21.cfg\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    std::vector<std::string> args;
    for (const std::string& base : c.bases) {
      const std::string config = base == "ALPHA" ? "ALPHA2.cfg" : base + ".cfg";
      dir.WriteLines(config, BoothPoll(base, base, {"Yes", "No"}).ConfigLines());
      args.push_back(config);
    }
    dir.WriteLines("DOOR.SYS", DoorSys(false));
    DoorProcess door(dir, {.args = args, .caller = CallerLine::kPty});
    EXPECT_EQ(door.WaitExit(), 10);
    PumpUntilQuiet();
    EXPECT_EQ(door.caller().Received(), "");
    EXPECT_TRUE(door.Stderr().starts_with(c.stderr_start)) << door.Stderr();
    EXPECT_EQ(std::count(door.Stderr().begin(), door.Stderr().end(), '\n'), 1);
  }
}

}  // namespace
}  // namespace pollwick::process_testing
