// POLLWICK_WEB: three callers vote and the poll's web page and JSON follow
// each vote. The JSON is read with Python's JSON library, the page in a real
// headless chromium; a missing web directory stops the run before the ballot,
// one lost during the call is reported as a report is, and /R mends it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "tests/door_process.h"
#include "tests/support/sysop_lines.h"

namespace pollwick::process_testing {
namespace {

namespace fs = std::filesystem;
using test_support::NewPollLine;

const std::vector<std::string> kVoters = {"Ada Lovelace", "Bob Dobbs", "Cy Young"};

PollSetup WebPoll() {
  PollSetup poll;
  poll.drop_file = "CHAIN.TXT";
  poll.drop_kind = "3";
  poll.title = "<script>alert(1)</script> Best BBS & more";
  poll.footer = "Results after every vote.";
  // A long word must wrap on a phone instead of widening the page.
  poll.choices = {"Yes", "Supercalifragilisticexpialidociousdoorsandmessagebasesforeverandever", "No"};
  return poll;
}

std::vector<std::string> WebEnvironment(const ScratchDir& dir) { return {"POLLWICK_WEB=" + dir.PathOf("web")}; }

// The configuration and the plain ballot screen (7 rows), so the sysop's
// channel carries only what the test looks for.
void WritePoll(const ScratchDir& dir, const PollSetup& poll) {
  dir.WriteLines("poll.cfg", poll.ConfigLines());
  dir.WriteLines("poll.asc", std::vector<std::string>(7, "Vote for the best BBS"));
}

// One plain caller votes at the numbered prompt; the first vote starts the poll.
void VoteAs(const ScratchDir& dir, const std::string& name, int choice) {
  const bool first = !dir.Exists("poll.tab");
  dir.WriteLines("CHAIN.TXT", ChainTxtLines(name, false));
  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty, .environment = WebEnvironment(dir)});
  ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
  PumpFor(kPromptSettle);
  door.caller().Send(std::to_string(choice) + "\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.Stderr(), first ? NewPollLine(dir.path()) : "");
}

// Votes 1, 1, 2: counts 2, 1, 0.
void ThreeVotes(const ScratchDir& dir, const PollSetup& poll) {
  WritePoll(dir, poll);
  fs::create_directory(dir.PathOf("web"));
  VoteAs(dir, kVoters[0], 1);
  VoteAs(dir, kVoters[1], 1);
  VoteAs(dir, kVoters[2], 2);
  ASSERT_EQ(dir.Read(poll.TallyFile()), TallyBytes({2, 1, 0}));
}

struct CommandResult {
  int status = -1;
  std::string out;
};

// Runs a shell command and collects its standard output.
CommandResult RunShell(const std::string& command) {
  CommandResult result;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
  result.status = ::pclose(pipe);
  return result;
}

bool OnPath(const std::string& program) { return RunShell("command -v " + program + " >/dev/null 2>&1").status == 0; }

// A missing tool skips a check, except as root, where scripts/ensure-deps
// --tests installs it: a run there must not pass by leaving the check out.
#define REQUIRE_TOOLS(available, why)                                                             \
  do {                                                                                            \
    if (!(available)) {                                                                           \
      if (::geteuid() == 0) FAIL() << why << "; as root scripts/ensure-deps --tests installs it"; \
      GTEST_SKIP() << why;                                                                        \
    }                                                                                             \
  } while (false)

// "name value" lines as a map.
std::map<std::string, std::string> NamedValues(const std::string& lines) {
  std::map<std::string, std::string> values;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    const std::size_t blank = line.find(' ');
    if (blank != std::string::npos) values[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return values;
}

std::vector<double> Numbers(const std::string& text) {
  std::vector<double> numbers;
  std::istringstream in(text);
  for (double n; in >> n;) numbers.push_back(n);
  return numbers;
}

// The JSON as Python's json module reads it, one line per field.
constexpr char kReadJson[] =
    "import json, sys\n"
    "d = json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
    "print(\"title\", d[\"title\"])\n"
    "print(\"footer\", d[\"footer\"])\n"
    "print(\"total\", d[\"total\"])\n"
    "print(\"updated\", d[\"updated\"])\n"
    "print(\"numbers\", *[c[\"number\"] for c in d[\"choices\"]])\n"
    "print(\"texts\", \"|\".join(c[\"text\"] for c in d[\"choices\"]))\n"
    "print(\"votes\", *[c[\"votes\"] for c in d[\"choices\"]])\n"
    "print(\"tenths\", *[round(c[\"share\"] * 10) for c in d[\"choices\"]])\n";

TEST(WebResults, EveryVotePublishesJsonWithTheTallysNumbersAndNoVotersName) {
  REQUIRE_TOOLS(OnPath("python3"), "python3 is not installed: the JSON is not read (Debian package python3)");
  ScratchDir dir;
  const PollSetup poll = WebPoll();
  ThreeVotes(dir, poll);
  dir.Write("read_json.py", kReadJson);
  const CommandResult read = RunShell("python3 " + dir.PathOf("read_json.py") + " " + dir.PathOf("web/poll.json"));
  ASSERT_EQ(read.status, 0) << read.out;
  const std::map<std::string, std::string> json = NamedValues(read.out);
  EXPECT_EQ(json.at("title"), poll.title);
  EXPECT_EQ(json.at("footer"), poll.footer);
  EXPECT_EQ(json.at("total"), "3");
  EXPECT_EQ(json.at("numbers"), "1 2 3");
  EXPECT_EQ(json.at("texts"), poll.choices[0] + "|" + poll.choices[1] + "|" + poll.choices[2]);
  EXPECT_EQ(json.at("votes"), "2 1 0");  // the tally file's counts
  const std::vector<double> tenths = Numbers(json.at("tenths"));
  EXPECT_EQ(tenths, (std::vector<double>{667, 333, 0}));
  EXPECT_EQ(std::accumulate(tenths.begin(), tenths.end(), 0.0), 1000);
  // ISO 8601 with the offset: 2026-12-24T20:03:44+01:00.
  const std::string& updated = json.at("updated");
  EXPECT_TRUE(updated.size() == 25 && updated[10] == 'T' && (updated[19] == '+' || updated[19] == '-') &&
              updated[22] == ':')
      << updated;

  // A single poll's vote rewrites the web directory's index too.
  const std::optional<std::string> index = dir.Read("web/index.html");
  ASSERT_TRUE(index);
  EXPECT_NE(index->find("<a href=\"poll.html\">"), std::string::npos) << *index;
  EXPECT_NE(index->find("</a>: 3 votes</li>"), std::string::npos) << *index;

  const std::optional<std::string> page = dir.Read("web/poll.html");
  ASSERT_TRUE(page);
  const std::optional<std::string> json_bytes = dir.Read("web/poll.json");
  for (const std::string& name : kVoters) {
    EXPECT_EQ(page->find(name), std::string::npos) << name;
    EXPECT_EQ(json_bytes->find(name), std::string::npos) << name;
  }
}

// In a text browser each choice is numbered once, its figures beside it in
// text, and the index links the poll's page with its total.
TEST(WebResults, TextBrowserReadsEachChoiceOnceWithItsFigures) {
  REQUIRE_TOOLS(OnPath("w3m"), "w3m is not installed: the page is not read as text (Debian package w3m)");
  ScratchDir dir;
  const PollSetup poll = WebPoll();
  ThreeVotes(dir, poll);
  const CommandResult page = RunShell("w3m -dump -cols 200 -T text/html " + dir.PathOf("web/poll.html"));
  ASSERT_EQ(page.status, 0) << page.out;
  EXPECT_NE(page.out.find("\n1. Yes 2 votes \xC2\xB7 66.7%\n"), std::string::npos) << page.out;
  EXPECT_NE(page.out.find("\n2. " + poll.choices[1] + " 1 vote \xC2\xB7 33.3%\n"), std::string::npos) << page.out;
  EXPECT_NE(page.out.find("\n3. No 0 votes \xC2\xB7 0.0%\n"), std::string::npos) << page.out;
  EXPECT_EQ(page.out.find("1. 1."), std::string::npos) << page.out;
  EXPECT_NE(page.out.find("Total: 3 votes"), std::string::npos) << page.out;
  const CommandResult index = RunShell("w3m -dump -cols 200 -T text/html " + dir.PathOf("web/index.html"));
  ASSERT_EQ(index.status, 0) << index.out;
  EXPECT_NE(index.out.find(poll.title + ": 3 votes"), std::string::npos) << index.out;
}

// The web directory goes away while the caller is at the ballot: the vote
// and the reports are stored, the error line says so and names the page;
// /R publishes the page once the directory is back.
TEST(WebResults, PageFailingAfterTheVoteIsReportedAsAReportsAndRebuiltWithR) {
  ScratchDir dir;
  const PollSetup poll = WebPoll();
  WritePoll(dir, poll);
  dir.WriteLines("CHAIN.TXT", ChainTxtLines(kVoters[0], false));
  fs::create_directory(dir.PathOf("web"));
  {
    DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty, .environment = WebEnvironment(dir)});
    ASSERT_TRUE(door.WaitForCaller("Select a Number: "));
    fs::remove_all(dir.PathOf("web"));
    PumpFor(kPromptSettle);
    door.caller().Send("3\r");
    EXPECT_EQ(door.WaitExit(), 10);
    // The note of the new poll, then the one error line.
    const std::string note = NewPollLine(dir.path());
    ASSERT_EQ(door.Stderr().substr(0, note.size()), note);
    const std::string error = door.Stderr().substr(note.size());
    EXPECT_EQ(error.find('\n'), error.size() - 1) << "not one line: " << Printable(error);
    EXPECT_NE(error.find("the vote was recorded"), std::string::npos) << Printable(error);
    EXPECT_NE(error.find(dir.PathOf("web/poll.html")), std::string::npos) << Printable(error);
  }
  EXPECT_EQ(dir.Read(poll.TallyFile()), TallyBytes({0, 0, 1}));
  EXPECT_TRUE(dir.Exists(poll.log_plain));

  fs::create_directory(dir.PathOf("web"));
  DoorProcess rebuild(dir, {.args = {"poll.cfg", "/R"}, .environment = WebEnvironment(dir)});
  EXPECT_EQ(rebuild.WaitExit(), 0);
  EXPECT_EQ(rebuild.Stderr(), "");
  const std::optional<std::string> json = dir.Read("web/poll.json");
  ASSERT_TRUE(json);
  EXPECT_NE(json->find("\"votes\": 1, \"share\": 100.0}"), std::string::npos) << *json;
  EXPECT_TRUE(dir.Exists("web/poll.html"));
}

TEST(WebResults, MissingWebDirectoryStopsTheRunBeforeTheBallotWithNothingWritten) {
  ScratchDir dir;
  const PollSetup poll = WebPoll();
  WritePoll(dir, poll);
  dir.WriteLines("CHAIN.TXT", ChainTxtLines(kVoters[0], false));
  DoorProcess door(dir, {.args = {"poll.cfg"}, .caller = CallerLine::kPty, .environment = WebEnvironment(dir)});
  EXPECT_EQ(door.WaitExit(), 10);
  EXPECT_EQ(door.caller().Received().find("Select a Number"), std::string::npos) << "the ballot was shown";
  const std::string& error = door.Stderr();
  EXPECT_EQ(error.find('\n'), error.size() - 1) << "not one line: " << Printable(error);
  EXPECT_NE(error.find(dir.PathOf("web/poll.html")), std::string::npos) << Printable(error);
  ExpectNothingVoted(dir, poll);
  EXPECT_FALSE(dir.Exists("web"));
}

// Chromium's switches for a run that reaches nothing outside and leaves no
// state behind; as root its sandbox cannot start.
std::string ChromiumCommand(const std::string& profile) {
  std::string command =
      "chromium --headless --disable-gpu --disable-dev-shm-usage --disable-background-networking "
      "--disable-component-update --disable-sync --no-first-run --disable-quic --user-data-dir=" +
      profile;
  if (::geteuid() == 0) command += " --no-sandbox";
  return command;
}

TEST(WebResults, BrowserShowsThePageWholeOnAPhoneAndOnADesktop) {
  REQUIRE_TOOLS(OnPath("chromium") && OnPath("python3"),
                "chromium or python3 is not installed: the page is not opened in a browser (Debian packages "
                "chromium, fonts-dejavu-core, python3)");
  ScratchDir dir;
  const PollSetup poll = WebPoll();
  ThreeVotes(dir, poll);
  const std::string page = dir.PathOf("web/poll.html");

  const CommandResult dom =
      RunShell(ChromiumCommand(dir.PathOf("dump-profile")) + " --dump-dom file://" + page + " 2>/dev/null");
  ASSERT_EQ(dom.status, 0);
  const char* const shown[] = {"<h1>&lt;script&gt;alert(1)&lt;/script&gt; Best BBS &amp; more</h1>",
                               "<span class=\"count\">2</span>",
                               "<span class=\"count\">1</span>",
                               "<span class=\"count\">0</span>",
                               "<span class=\"share\">66.7%</span>",
                               "<span class=\"share\">33.3%</span>",
                               "<span class=\"share\">0.0%</span>",
                               "<strong id=\"total\">3</strong>"};
  for (const char* text : shown) EXPECT_NE(dom.out.find(text), std::string::npos) << text << "\n" << dom.out;
  EXPECT_EQ(dom.out.find("<script"), std::string::npos);

  const CommandResult browsed =
      RunShell("python3 " + std::string(POLLWICK_SOURCE_DIR) + "/tests/web/browse_page.py chromium " + page + " " +
               dir.PathOf("profile") + " 360 1280");
  ASSERT_EQ(browsed.status, 0) << browsed.out;
  const std::map<std::string, std::string> seen = NamedValues(browsed.out);
  for (const char* width : {"360", "1280"}) {
    SCOPED_TRACE(width);
    const std::string at = std::string(width) + ".";
    EXPECT_EQ(seen.at(at + "scroll_width"), width) << "the page scrolls sideways";
    EXPECT_EQ(seen.at(at + "inner_width"), width);
    EXPECT_EQ(seen.at(at + "counts_in_view"), "true");
    EXPECT_EQ(seen.at(at + "scripts"), "0");
    EXPECT_EQ(seen.at(at + "heading"), "\"" + poll.title + "\"");
    const std::vector<double> bars = Numbers(seen.at(at + "bars"));
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_GT(bars[0], bars[1]);  // counts 2, 1, 0
    EXPECT_GT(bars[1], bars[2]);
    EXPECT_NEAR(bars[1] * 2, bars[0], 1.0);  // scaled to the largest count
    EXPECT_EQ(seen.at(at + "screenshot_width"), width);
    EXPECT_GT(Numbers(seen.at(at + "inked")).at(0), 0.02) << "the screenshot is blank";
  }
  EXPECT_LE(Numbers(seen.at("1280.chart_width")).at(0), 960);
  EXPECT_EQ(seen.at("dialogs"), "0") << "the page ran a script";
}

}  // namespace
}  // namespace pollwick::process_testing
