// Runs build/pollwick the way a BBS does: in a scratch directory of its own,
// with the sysop's screen on one pseudo-terminal and the caller on another (or
// on standard input and output), and collects every byte each side receives.
// Also builds the poll's files a test starts from, and compares the files the
// door leaves with golden copies.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/drop_file_lines.h"
#include "tests/support/poll_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/vterm/emulator.h"

namespace pollwick::process_testing {

using Milliseconds = std::chrono::milliseconds;

// How long a test waits for the door to show something or to end. Generous,
// because the whole suite may share a few cores with other builds.
inline constexpr Milliseconds kWaitLimit{10000};
// After the door has ended, bytes still on their way through a pty arrive
// within this quiet time.
inline constexpr Milliseconds kQuietTime{60};
// Keys typed before a prompt has flushed the input would be thrown away: a
// test that types at a prompt waits this long after it shows.
inline constexpr Milliseconds kPromptSettle{150};

// Bytes with controls and bytes from 128 up written as \xNN, for messages.
std::string Printable(std::string_view bytes);

// Passes when the bytes are equal; otherwise names the first difference and
// shows both sides around it.
::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected);

// Today in local time as MM-DD-YYYY, the form of the door's dates.
std::string TodayDate();

// The text a UTF-8 terminal of 80x25 (the emulator) shows after receiving
// these bytes, one string per line with trailing blanks removed; lines that
// scrolled off the top come first.
std::vector<std::string> TerminalLines(std::string_view bytes,
                                       vterm_testing::FormFeed form_feed = vterm_testing::FormFeed::kLineFeed);

using test_support::CrLfLines;
using test_support::ScratchDir;

// What arrives on one descriptor (a pty master or a pipe), collected for as
// long as the stream lives. Every wait of the harness reads all live streams,
// so no door ever blocks on a full pty while the test waits for another.
class Stream {
 public:
  explicit Stream(int fd);  // takes the descriptor
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  const std::string& Received() const { return data_; }
  // Later Find calls look only at bytes after this point.
  void Mark() { from_ = data_.size(); }
  // Finds text after the mark; on success the mark moves past it.
  bool Find(std::string_view text);
  bool Closed() const { return fd_ < 0; }
  int fd() const { return fd_; }
  void Close();
  // Reads what is there without waiting; false when nothing came.
  bool ReadAvailable();

 private:
  int fd_;
  std::string data_;
  std::size_t from_ = 0;
};

// Reads every live stream for up to `limit`, returning as soon as something
// arrives (or `also_fd` becomes readable). True when anything happened.
bool PumpStreams(Milliseconds limit, int also_fd = -1);
// Reads every live stream until none has delivered anything for `quiet`.
void PumpUntilQuiet(Milliseconds quiet = kQuietTime);
// Keeps every live stream drained for the whole of `period`.
void PumpFor(Milliseconds period);

// A pseudo-terminal pair, 80x25 unless told; the test holds the master side
// and keeps the slave open too, so the master never reads as hung up before
// the door has opened its side.
class Pty {
 public:
  explicit Pty(int rows = 25, int columns = 80);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& SlavePath() const { return slave_path_; }
  int slave() const { return slave_; }
  Stream& master() { return *master_; }
  const std::string& Received() const { return master_->Received(); }
  void Send(std::string_view bytes);
  // The window changes its size (the kernel tells the foreground processes).
  void Resize(int rows, int columns);
  // The caller hangs up: every holder of the slave sees the line hung up.
  void HangUp();

 private:
  std::unique_ptr<Stream> master_;
  int slave_ = -1;
  std::string slave_path_;
};

enum class CallerLine {
  kNone,   // local mode, or no caller at all
  kPty,    // POLLWICK_COM<port> names the slave of a pty of its own
  kStdio,  // POLLWICK_COM<port>=stdio, standard input and output on the caller's pty
};

// A table of caller lines prints each row as its name.
inline void PrintTo(CallerLine line, std::ostream* out) {
  *out << (line == CallerLine::kNone ? "none" : line == CallerLine::kPty ? "pty" : "stdio");
}

struct DoorSetup {
  std::vector<std::string> args{};  // after the program name
  // The directory the door starts in, relative to the scratch directory (a
  // node's own directory); "" for the scratch directory itself.
  std::string directory{};
  // Runs this instead of the door (a shell that sets a limit first, a build
  // of the door with a test hook); args follow it.
  std::string program{};
  CallerLine caller = CallerLine::kNone;
  bool sysop_pty = true;  // false: standard input and output on /dev/null
  int sysop_rows = 25;    // the size of the sysop's terminal
  int sysop_columns = 80;
  int port = 1;  // the port the drop file names
  // Replaces the value of POLLWICK_COM<port> (e.g. a device that does not exist).
  std::optional<std::string> device{};
  // The pty on standard input becomes the door's controlling terminal, as in a
  // login session; a hang-up then also sends SIGHUP.
  bool controlling_tty = true;
  // More variables for the door, NAME=value (e.g. POLLWICK_WATCH).
  std::vector<std::string> environment{};
  // A descriptor of the test handed to the door as kInheritedDescriptor, as a
  // BBS hands a caller's socket to a door; -1 for none.
  int inherited = -1;
  // Standard error is the caller's pty too, as under a BBS that gives the door
  // the caller's line on all three descriptors; Stderr() then stays empty.
  bool stderr_on_caller = false;
};

// The number the door sees an inherited descriptor under.
inline constexpr int kInheritedDescriptor = 5;

// A value of WaitExit when the door had to be killed.
inline constexpr int kDidNotEnd = -1000;
// The door's executable.
inline constexpr const char* kDoorBinary = POLLWICK_BINARY;
#ifdef POLLWICK_CRASH_BINARY
// The door with the test hooks: the crash hook, and a clock that runs
// kFastClock times as fast as the machine's when its environment holds
// kFastClockVariable (the time of day, the steady clock and the pauses; the
// keys' timing stays real), so a limit of a minute takes seconds to test.
inline constexpr const char* kTestDoorBinary = POLLWICK_CRASH_BINARY;
inline constexpr int kFastClock = 10;
inline constexpr const char* kFastClockVariable = "POLLWICK_CLOCK_SCALE=10";
#endif

class DoorProcess {
 public:
  DoorProcess(const ScratchDir& dir, DoorSetup setup);
  // Kills the door if it still runs.
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  pid_t pid() const { return pid_; }
  Pty& caller();
  Pty& sysop();
  bool HasCaller() const { return caller_ != nullptr; }
  const std::string& Stderr() const { return stderr_->Received(); }

  // Waits until the text arrives on that side after its mark (and moves the
  // mark past it). On failure adds a test failure showing what did arrive.
  bool WaitForCaller(std::string_view text, Milliseconds limit = kWaitLimit);
  bool WaitForSysop(std::string_view text, Milliseconds limit = kWaitLimit);
  // The same for a caller the test holds itself (a socket).
  bool WaitForStream(Stream& stream, std::string_view text, Milliseconds limit = kWaitLimit);

  // Waits for the end and collects the last bytes: the exit code, or minus the
  // signal number if a signal ended the process; kDidNotEnd (with a test
  // failure) when it had to be killed.
  int WaitExit(Milliseconds limit = kWaitLimit);
  bool Ended();
  void Signal(int number);

 private:
  bool WaitFor(Stream& stream, const char* side, std::string_view text, Milliseconds limit);
  bool Reap(bool block);
  void Kill();

  std::unique_ptr<Pty> sysop_;
  std::unique_ptr<Pty> caller_;
  std::unique_ptr<Stream> stderr_;
  pid_t pid_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// ---- The poll's files ----------------------------------------------------

// The configuration as a test writes it; lines 15 on are the choices.
struct PollSetup {
  std::string drop_file = "DOOR.SYS";
  std::string drop_kind = "1";
  std::string irq_line = "4";
  std::string speed_line = "38400";
  std::string option_line = "";  // line 5
  std::string base_name = "poll";
  std::string tabulation_ansi = "results.ans";
  std::string tabulation_plain = "results.txt";
  std::string log_ansi = "votelog.ans";
  std::string log_plain = "votelog.txt";
  std::string title = "What makes a BBS worth calling?";
  std::string footer = "Results are rewritten after every vote.";
  std::vector<std::string> choices;

  std::vector<std::string> ConfigLines() const;
  // Choice i as the ballot and the reports show it: one blank on each side.
  std::string Item(std::size_t i) const { return " " + choices.at(i - 1) + " "; }
  std::vector<std::string> Items() const;
  std::string VoterFile() const { return base_name + ".log"; }
  std::string TallyFile() const { return base_name + ".tab"; }
};

// A poll of a booth: its four reports named after its base name
// ("-tab.ans", "-tab.txt", "-log.ans", "-log.txt"), so the polls' files keep
// apart.
inline PollSetup BoothPoll(const std::string& base, const std::string& title, std::vector<std::string> choices) {
  PollSetup poll;
  poll.base_name = base;
  poll.title = title;
  poll.tabulation_ansi = base + "-tab.ans";
  poll.tabulation_plain = base + "-tab.txt";
  poll.log_ansi = base + "-log.ans";
  poll.log_plain = base + "-log.txt";
  poll.choices = std::move(choices);
  return poll;
}

// The drop files, from tests/support.
using test_support::ChainTxtLines;
using test_support::DoorSysLines;
using test_support::DorInfoLines;

// The poll's bytes, from the one encoder of the tests.
using test_support::ChangeJournalBytes;
using test_support::ChangeJournalFields;
using test_support::kRecordBytes;
using test_support::ParseVoterFile;
using test_support::TallyBytes;
using test_support::Vote;
using test_support::VoteJournalBytes;
using test_support::VoteJournalFields;
using test_support::VoterFileBytes;
using test_support::VoterRecordBytes;
using test_support::WriteInJournalBytes;
using test_support::WriteInJournalFields;

// The clear screen an ANSI caller receives: the form feed, then the erase and
// home that terminals which take the form feed for a line feed need.
// The booth's menu prompt, the caller's cue to pick a poll.
inline const std::string kMenuPrompt = "Select a poll, or press Enter to leave: ";
// The ANSI list's highlighted first entry of a Yes/No poll (menu column
// 37): the caller is at the ballot.
inline const std::string kBallotReady = "\x1b[8;37H\x1b[0;30;47m Yes ";

inline constexpr std::string_view kAnsiClear = "\x0c\x1b[2J\x1b[H";

// AnsiColor: ESC "[" + intensity;foreground; + background "m".
std::string Color(int foreground, int background);

inline std::string Spaces(std::size_t count) { return std::string(count, ' '); }
// The numbered list and its prompt as a plain caller receives them, the
// numbers at menu_column.
std::string PlainList(const PollSetup& poll, std::size_t menu_column);

// The golden files of a scenario live in tests/fixtures/<scenario>/, named as
// the poll's files; this mark in them stands for the date of the run, the day
// the door stamps on its votes and reports.
inline constexpr std::string_view kTodayMark = "{TODAY}";

// The golden copy of a file, with today's date in place of the mark; nothing
// (and a test failure) when there is none.
std::optional<std::string> FixtureBytes(const std::string& scenario, const std::string& name);
// Checks each named file of the directory against its golden copy, byte for byte.
void ExpectFilesAsFixture(const ScratchDir& dir, const std::string& scenario, const std::vector<std::string>& names);
// Checks the voter file, the tally file and the four reports against the
// scenario's golden copies, byte for byte.
void ExpectPollFiles(const ScratchDir& dir, const PollSetup& poll, const std::string& scenario);
// Checks that a run left no vote behind: no tally file and no report, and at
// most an empty voter file.
void ExpectNothingVoted(const ScratchDir& dir, const PollSetup& poll);

}  // namespace pollwick::process_testing
