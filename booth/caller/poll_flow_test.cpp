#include "booth/caller/poll_flow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <vector>

#include "booth/program_entry.h"
#include "booth/store/poll_lock.h"
#include "booth/store/vote_store.h"
#include "booth/store/voter_records.h"
#include "door/session/door_startup.h"
#include "platform/base/fatal_error.h"
#include "platform/files/file_change_hook.h"
#include "platform/screen/attribute.h"
#include "tests/support/sim_door.h"

namespace pollwick {
namespace {

// These runs have no caller: the lock is waited for in the kernel.
LockWaitUntilSignal no_caller;

using test_support::ReadFile;
using test_support::SimDoorTest;
using test_support::WriteFile;

TEST(MenuColumnTest, CentresTheListAndNeverGoesLeftOfColumnOne) {
  const std::pair<std::size_t, int> cases[] = {{20, 28}, {21, 28}, {12, 32}, {22, 27}, {76, 1}, {78, 1}, {80, 1}};
  for (const auto& [longest, column] : cases) EXPECT_EQ(MenuColumn(longest), column) << longest;
}

// A whole poll on the simulated machine, in local mode: the sysop votes at the
// local keyboard.
class PollFlowTest : public SimDoorTest {
 protected:
  void WriteConfig(const std::vector<std::string>& choices, const std::string& base = "poll") {
    std::string text = "nodrop\r\n1\r\n\r\n38400\r\n\r\n\r\n\r\n" + base +
                       "\r\ntab.ans\r\ntab.txt\r\nlog.ans\r\nlog.txt\r\nTitle\r\n\r\n";
    for (const std::string& choice : choices) text += choice + "\r\n";
    WriteFile("poll.cfg", text);
  }
  int Run(std::vector<std::string> keys) {
    platform.on_wait = [this, keys]() mutable {
      if (keys.empty()) {
        platform.clock().Advance(1);
        return;
      }
      platform.keyboard().Press(keys.front());
      keys.erase(keys.begin());
    };
    Door fresh(platform);
    note.clear();
    try {
      RunPollwick(fresh, "poll.cfg /L");
    } catch (const DoorExit& exit) {
      note = exit.sysop_note;
      return exit.code;
    }
    return -1;
  }
  std::string note;  // the last run's line for the sysop
};

TEST_F(PollFlowTest, LocalVoteWithTheArrowKeysIsRecordedAndReported) {
  WriteConfig({"Yes", "No", "Maybe"});
  using namespace std::string_literals;
  EXPECT_EQ(Run({"\0\x50"s, "\r"}), 0);
  EXPECT_EQ(ReadFile("poll.tab"), std::string("\0\0\1\0\0\0", 6));
  EXPECT_EQ(ReadFile("poll.log").size(), 52u);
  EXPECT_EQ(platform.clock().PausedSeconds(), 2);
  EXPECT_NE(ReadFile("tab.txt").find("1         No \r\n"), std::string::npos);
  EXPECT_EQ(Row(21).substr(29, 21), "Thank you for voting!");
}

TEST_F(PollFlowTest, SysopWhoHasVotedIsTurnedAwayOnTheLocalScreenOnly) {
  WriteConfig({"Yes", "No"});
  ASSERT_EQ(Run({"\r"}), 0);
  const std::string tally = ReadFile("poll.tab");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(ReadFile("poll.tab"), tally);
  bool shown = false;
  for (int row = 1; row <= 23; ++row) shown = shown || Row(row).rfind("Sysop has already voted...", 0) == 0;
  EXPECT_TRUE(shown);
}

TEST_F(PollFlowTest, ConfigurationFaultsAreShownAndEndWithCodeZero) {
  struct Case {
    std::vector<std::string> choices;
    std::string base;
    std::string message;
    std::string note;  // for the sysop's standard error
  };
  const Case cases[] = {
      {{"Yes", "No"},
       "POLL.DAT",
       "Invalid filename on line 8 of Pollwick config file!",
       "config file poll.cfg, line 8: the base name of the poll's files is not a usable file name"},
      {{"Only one"},
       "poll",
       "Less than two voting choices are listed in the Pollwick config file!!",
       "config file poll.cfg, lines 15-24: fewer than two voting choices"},
  };
  for (const Case& c : cases) {
    WriteConfig(c.choices, c.base);
    EXPECT_EQ(Run({"k"}), 0);
    EXPECT_EQ(note, c.note);
    EXPECT_EQ(Row(1).substr(0, 8 + c.message.size()), "ERROR!! " + c.message);
    EXPECT_EQ(Row(3).substr(0, 24), "Please inform the sysop!");
    EXPECT_FALSE(std::filesystem::exists("poll.tab"));
  }
  // A sysop who dozes off at the prompt is told all the same.
  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(note, cases[1].note);
}

// Acts on the file changes of the vote only: armed once Enter is pressed.
class AfterEnter : public FileChangeObserver {
 public:
  explicit AfterEnter(std::function<int(const FileChange&)> act) : act_(std::move(act)) { SetFileChangeObserver(this); }
  ~AfterEnter() { SetFileChangeObserver(nullptr); }
  AfterEnter(const AfterEnter&) = delete;
  AfterEnter& operator=(const AfterEnter&) = delete;
  int BeforeFileChange(const FileChange& change) override { return armed ? act_(change) : 0; }
  bool armed = false;

 private:
  std::function<int(const FileChange&)> act_;
};

// A vote the disk refuses before it is committed (here the voter record's
// flush fails, after which the record may read back from the cache yet never
// reach the disk): nothing of it stays, and the caller is told so where the
// thanks would have gone, with no thanks. When the voter file takes no more
// change, the vote cannot be undone at once: its journal stays, marked so
// that the next start undoes it although the record reads back whole.
TEST_F(PollFlowTest, VoteTheDiskRefusesIsUndoneAndTheCallerIsToldInPlaceOfTheThanks) {
  const std::string told = "Your vote could not be recorded. Please tell the sysop.";
  const std::string refused = "the vote was not recorded: cannot flush voter file poll.log: Input/output error";
  const struct {
    const char* label;
    bool ansi;
    bool voter_file_broken;  // every change of it fails after the first
    std::string line;
  } cases[] = {
      {"LocalAnsi", true, false, refused},
      {"RemotePlain", false, false, refused},
      {"UndoFailsToo", true, true,
       refused + "; the poll could not be put back (cannot shorten voter file poll.log: Input/output error): "
                 "poll.jnl stays, marked for the next run to undo the vote"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::ScratchDir dir(test_support::ScratchDir::kWorkingDirectory);
    const std::string drop = c.ansi ? "nodrop" : "DORINFO1.DEF";
    WriteFile("DORINFO1.DEF",
              "BBS\r\nSYSOP\r\n\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nJOHN\r\nSMITH\r\n"
              "Springfield\r\n0\r\n100\r\n60\r\n");
    WriteFile("poll.cfg", drop +
                              "\r\n2\r\n\r\n38400\r\n\r\n\r\n\r\npoll\r\ntab.ans\r\ntab.txt\r\nlog.ans\r\n"
                              "log.txt\r\nTitle\r\n\r\nYes\r\nNo\r\n");
    SimPlatform machine;
    int failed = 0;
    AfterEnter refuse([&](const FileChange& change) {
      const bool first = failed == 0 && change.kind == FileChangeKind::kSync;
      const bool fails = change.path.ends_with("poll.log") && (first || (failed > 0 && c.voter_file_broken));
      failed += fails ? 1 : 0;
      return fails ? EIO : 0;
    });
    machine.on_wait = [&] {
      if (refuse.armed) return machine.clock().Advance(1);
      if (c.ansi) {
        machine.keyboard().Press("\r");
      } else {
        machine.caller()->Send("1\r");
      }
      refuse.armed = true;
    };
    std::string line;
    Door fresh(machine);  // it owns the caller's channel, read below
    try {
      RunPollwick(fresh, c.ansi ? "poll.cfg /L" : "poll.cfg");
    } catch (const DoorFailure& failure) {
      line = failure.what();
    }
    EXPECT_EQ(line, c.line);
    if (c.ansi) {
      std::string row;
      for (int column = 13; column < 13 + static_cast<int>(told.size()); ++column) {
        row += static_cast<char>(machine.console().At(21, column).glyph);
      }
      EXPECT_EQ(row, told);
      EXPECT_EQ(machine.console().At(21, 13).attribute, MakeAttribute(12, 0, false));
    } else {
      const std::string& sent = machine.caller()->Received();
      EXPECT_TRUE(sent.ends_with("\r\n\r\n" + std::string(12, ' ') + told)) << sent;
      EXPECT_EQ(sent.find("Thank you"), std::string::npos);
    }
    EXPECT_EQ(machine.clock().PausedSeconds(), 2);
    EXPECT_FALSE(std::filesystem::exists("tab.txt"));
    EXPECT_EQ(std::filesystem::exists("poll.jnl"), c.voter_file_broken);
    refuse.armed = false;
    // The next start: nothing of the vote is left.
    EXPECT_EQ(CheckVoter(no_caller, "poll", c.ansi ? "Sysop" : "John Smith"), VoterCheck::kMayVote);
    EXPECT_FALSE(std::filesystem::exists("poll.log"));
    EXPECT_FALSE(std::filesystem::exists("poll.tab"));
    EXPECT_FALSE(std::filesystem::exists("poll.jnl"));
  }
}

// Where the door cannot know whether the vote stands, the caller is told it
// may not have been recorded, and the sysop's line says what the next run
// does and names only a journal that is there: a new vote whose record flush,
// undo and journal mark all fail; a change whose journal's removal is not
// flushed.
TEST_F(PollFlowTest, VoteWhoseFateIsUnknownIsToldAsSuch) {
  const std::string told = "Your vote may not have been recorded. Please tell the sysop.";
  const std::string old_record = EncodeVoterRecord(MakeVoterRecord("Sysop", "01-01-1999", 2));
  const struct {
    const char* label;
    bool change;
    std::function<bool(const FileChange&, int& seen)> fails;
    std::string line_start;
    std::string line_end;
    bool journal_left;
  } cases[] = {
      {"NewVoteUndoAndMarkFail", false,
       [](const FileChange& change, int& seen) {
         // The record's flush and every later change of the voter file, and
         // the journal's one-byte mark.
         const bool voter = change.path.ends_with("poll.log") && (seen > 0 || change.kind == FileChangeKind::kSync);
         const bool mark =
             change.path.ends_with("poll.jnl") && change.kind == FileChangeKind::kWrite && change.bytes.size() == 1;
         seen += voter ? 1 : 0;
         return voter || mark;
       },
       "the vote may not have been recorded: cannot flush voter file poll.log: Input/output error; the poll could "
       "not be put back (cannot shorten voter file poll.log: Input/output error), nor its journal marked (cannot "
       "write journal file poll.jnl: Input/output error): poll.jnl stays, and the next run keeps the vote if its "
       "record reached the disk, else undoes it",
       "", true},
      {"ChangeJournalRemovalNotFlushed", true,
       [](const FileChange& change, int& seen) {
         seen += change.kind == FileChangeKind::kDelete && change.path.ends_with("poll.jnl") ? 1 : 0;
         return seen > 0 && change.kind == FileChangeKind::kSyncDirectory;
       },
       "the vote may not have been recorded: the change was written and its journal removed, but the removal was "
       "not flushed (",
       "): the next run keeps the new vote, unless a power loss brings the journal back first; then it puts the old "
       "vote back",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test_support::ScratchDir dir(test_support::ScratchDir::kWorkingDirectory);
    WriteConfig({"Yes", "No"});
    if (c.change) {
      WriteFile("poll.log", old_record);
      WriteFile("poll.tab", std::string("\x00\x00\x01\x00", 4));
    }
    SimPlatform machine;
    int seen = 0;
    AfterEnter refuse([&](const FileChange& change) { return c.fails(change, seen) ? EIO : 0; });
    std::vector<std::string> keys = c.change ? std::vector<std::string>{"Y", "\r"} : std::vector<std::string>{"\r"};
    machine.on_wait = [&] {
      if (keys.empty()) return machine.clock().Advance(1);
      machine.keyboard().Press(keys.front());
      keys.erase(keys.begin());
      refuse.armed = keys.empty();
    };
    std::string line;
    Door fresh(machine);
    try {
      RunPollwick(fresh, c.change ? "poll.cfg /L /C" : "poll.cfg /L");
    } catch (const DoorFailure& failure) {
      line = failure.what();
    }
    EXPECT_TRUE(line.starts_with(c.line_start)) << line;
    EXPECT_TRUE(line.ends_with(c.line_end)) << line;
    std::string row;
    for (int column = 11; column < 11 + static_cast<int>(told.size()); ++column) {
      row += static_cast<char>(machine.console().At(21, column).glyph);
    }
    EXPECT_EQ(row, told);
    EXPECT_EQ(machine.clock().PausedSeconds(), 2);
    EXPECT_EQ(std::filesystem::exists("poll.jnl"), c.journal_left);
    refuse.armed = false;
    // Without a power loss the next run keeps the vote: its record is whole.
    EXPECT_EQ(CheckVoter(no_caller, "poll", "Sysop"), VoterCheck::kHasVoted);
    EXPECT_EQ(ReadFile("poll.log"), EncodeVoterRecord(MakeVoterRecord("Sysop", machine.clock().Date(), 1)));
    EXPECT_FALSE(std::filesystem::exists("poll.jnl"));
  }
}

// A signal once the poll's lock is held after Enter: the vote is stored and
// reported, then the run ends with the signal's code, without the thanks.
TEST_F(PollFlowTest, SignalWhileTheVoteIsRecordedEndsTheRunAfterTheReportsWithoutTheThanks) {
  WriteConfig({"Yes", "No"});
  AfterEnter signal([this](const FileChange&) {
    platform.RaiseSignal(SIGTERM);
    return 0;
  });
  platform.on_wait = [&] {
    if (signal.armed) return platform.clock().Advance(1);
    platform.keyboard().Press("\r");
    signal.armed = true;
  };
  EXPECT_EQ(ExitCodeOf([&] {
              Door fresh(platform);
              RunPollwick(fresh, "poll.cfg /L");
            }),
            128 + SIGTERM);
  EXPECT_EQ(ReadFile("poll.tab"), std::string("\1\0\0\0", 4));
  EXPECT_EQ(ReadFile("poll.log").substr(0, 5), "Sysop");
  EXPECT_NE(ReadFile("log.txt").find("Sysop"), std::string::npos);
  EXPECT_EQ(Row(21).find("Thank you"), std::string::npos);
  EXPECT_EQ(platform.clock().PausedSeconds(), 0);
}

// The same faults in a poll that already has votes stop nothing: the run goes
// on as before, and the sysop reads how to mend it without renumbering votes.
TEST_F(PollFlowTest, FaultsOfAPollWithVotesAreToldAndTheRunGoesOn) {
  const std::string earlier = std::string("Earlier Caller") + std::string(26, ' ') + "01-01-2000" + "\1" + '\0';
  struct Case {
    std::vector<std::string> choices;
    std::string base;
    std::string note_start;
    std::string tally;  // after the sysop's vote for the first entry
  };
  const Case cases[] = {
      {{"Red", "Green", "", "Blue"},
       "poll",
       "config file poll.cfg, line 17: a blank choice line among the choices: the ballot shows it as an empty choice",
       std::string("\1\0\0\0\0\0", 6)},
      {{"Yes", "No"},
       "",
       "config file poll.cfg, line 8: the base name of the poll's files is empty, so the poll keeps its votes in the "
       "hidden files .log and .tab",
       std::string("\1\0\0\0", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note_start);
    WriteConfig(c.choices, c.base);
    WriteFile(c.base + ".log", earlier);
    const std::size_t notes_before = platform.SysopNotes().size();
    EXPECT_EQ(Run({"\r"}), 0);
    bool told = false;
    for (std::size_t i = notes_before; i < platform.SysopNotes().size(); ++i) {
      told = told || platform.SysopNotes()[i].rfind(c.note_start, 0) == 0;
    }
    EXPECT_TRUE(told);
    EXPECT_EQ(ReadFile(c.base + ".tab"), c.tally);
    EXPECT_EQ(ReadFile(c.base + ".log").size(), 104u);
  }
}

}  // namespace
}  // namespace pollwick
