// The live view of a node without a local screen, run as a BBS and a sysop
// would: the door with its caller on standard input and output, and
// `pollwick --watch` on a terminal of its own. What the watcher's terminal
// shows is read back through an independent emulator (libvterm).
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/watch/unix_socket.h"
#include "tests/door_process.h"
#include "tests/vterm/emulator.h"
#include "tests/vterm/followed_terminal.h"

namespace pollwick::process_testing {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr Milliseconds kSettle{300};
// Every full draw of a watcher's view starts by clearing its terminal.

// A row's text with ASCII glyphs only (anything else as '?'), so a CP437 screen
// and its UTF-8 mirror compare equal.
std::string AsciiRow(const vterm_testing::Emulator& screen, int row) {
  std::string text;
  for (int column = 1; column <= screen.Columns(); ++column) {
    const std::uint32_t ch = screen.CellAt(row, column).chars[0];
    text += ch == 0 ? ' ' : ch < 128 ? static_cast<char>(ch) : '?';
  }
  return text;
}

int Connect(const std::string& path) {
  const int fd = ConnectUnixSocket(path);
  EXPECT_GE(fd, 0) << path << ": " << std::strerror(errno);
  return fd;
}

class WatchTest : public ::testing::Test {
 protected:
  WatchTest() {
    poll_.choices = {"Yes", "No", "Only on weekends"};
    dir_.WriteLines("poll.cfg", poll_.ConfigLines());
    dir_.WriteLines("DOOR.SYS", DoorSysLines("COM1:", "JOHN Q. PUBLIC", "Springfield, USA", true));
    dir_.WriteLines("poll.asc", {"=== POLL OF THE MONTH ===", "Do you call on weekdays?"});
    std::filesystem::create_directory(WatchDir());
    chmod(WatchDir().c_str(), 0700);
  }
  std::string WatchDir() const { return dir_.path().string() + "/watch"; }
  DoorSetup HeadlessDoor() const {
    return {.args = {"poll.cfg"}, .caller = CallerLine::kStdio, .environment = {"POLLWICK_WATCH=" + WatchDir()}};
  }
  std::string SocketOf(const DoorProcess& door) const {
    return WatchDir() + "/pollwick-node1-" + std::to_string(door.pid()) + ".sock";
  }
  // The socket of a door at its ballot, once it is there; "" when it never comes.
  std::string BallotSocket(DoorProcess& door) {
    if (!door.WaitForCaller("Only on weekends")) return "";
    const std::string socket = SocketOf(door);
    return WaitForSocket(socket) ? socket : "";
  }
  // Waits for the door's socket to appear.
  bool WaitForSocket(const std::string& path) {
    for (int i = 0; i < 100; ++i) {
      if (std::filesystem::exists(path)) return true;
      PumpFor(Milliseconds{50});
    }
    ADD_FAILURE() << "no watch socket " << path;
    return false;
  }

  ScratchDir dir_;
  PollSetup poll_;
};

// The view against the caller's screen: the caller's rows shown from some
// row down, cut at the width, the cursor's row among them, the status rows on
// the terminal's last two rows, nothing wrapped.
void ExpectFitsTheTerminal(const vterm_testing::Emulator& view, const vterm_testing::Emulator& caller) {
  const int area_rows = view.Rows() - 2;
  auto cut = [&](int row) { return AsciiRow(caller, row).substr(0, static_cast<std::size_t>(view.Columns())); };
  int top = 0;
  for (int candidate = 1; candidate + area_rows - 1 <= 23 && top == 0; ++candidate) {
    bool all = true;
    for (int row = 1; row <= area_rows && all; ++row) all = AsciiRow(view, row) == cut(candidate + row - 1);
    if (all) top = candidate;
  }
  ASSERT_NE(top, 0) << "the view's rows are no run of the caller's; row 1: " << AsciiRow(view, 1);
  EXPECT_EQ(view.Cursor().row + top, caller.Cursor().row + 1) << "the cursor's row is not in view";
  EXPECT_EQ(view.Cursor().col, caller.Cursor().col);
  EXPECT_NE(AsciiRow(view, view.Rows() - 1).find("John Q. Public"), std::string::npos)
      << AsciiRow(view, view.Rows() - 1);
  EXPECT_NE(AsciiRow(view, view.Rows()).find("F5 to kick"), std::string::npos) << AsciiRow(view, view.Rows());
  EXPECT_EQ(view.ScrolledOff(), 0) << "the watcher's terminal scrolled: something wrapped";
}

// Clock ticks of processor time a process has used, user and system.
long CpuTicks(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The fields after the name in parentheses; utime and stime are the 14th and 15th.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) values.push_back(value);
  if (values.size() < 13) return -1;
  return std::stol(values[11]) + std::stol(values[12]);
}

TEST_F(WatchTest, LateWatcherSeesTheConsoleAndItsF5EndsTheCall) {
  DoorProcess door(dir_, HeadlessDoor());
  ASSERT_TRUE(door.WaitForCaller("Only on weekends"));
  const std::string socket = SocketOf(door);
  ASSERT_TRUE(WaitForSocket(socket));
  struct stat info {};
  ASSERT_EQ(stat(socket.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The watcher joins in the middle of the ballot, then the caller moves the
  // highlight: the watcher's screen follows.
  DoorProcess watcher(dir_, {.args = {"--watch", socket}});
  ASSERT_TRUE(watcher.WaitForSysop("F5 to kick"));
  door.caller().Send("\x1b[B");
  PumpFor(kSettle);

  // The caller's screen as a BBS caller's terminal shows it.
  vterm_testing::Emulator caller_screen(kRows, kColumns, vterm_testing::Decoding::kBytePerCharacter,
                                        vterm_testing::FormFeed::kClearsScreen);
  caller_screen.Play(door.caller().Received());
  vterm_testing::Emulator watcher_screen(kRows, kColumns);
  watcher_screen.Play(watcher.sysop().Received());
  // Rows 1-23 are the caller's; the watcher also has the status rows.
  for (int row = 1; row <= 23; ++row)
    EXPECT_EQ(AsciiRow(watcher_screen, row), AsciiRow(caller_screen, row)) << "row " << row;
  EXPECT_NE(AsciiRow(watcher_screen, 24).find("John Q. Public"), std::string::npos) << AsciiRow(watcher_screen, 24);
  EXPECT_NE(AsciiRow(watcher_screen, 25).find("F5 to kick"), std::string::npos) << AsciiRow(watcher_screen, 25);
  EXPECT_EQ(watcher_screen.Cursor().row, caller_screen.Cursor().row);
  EXPECT_EQ(watcher_screen.Cursor().col, caller_screen.Cursor().col);

  // Other keys of the watcher are ignored; F5 (as xterm sends it) ends the call.
  const std::size_t before = door.caller().Received().size();
  watcher.sysop().Send("\x1b[A5\r");
  PumpFor(kSettle);
  EXPECT_EQ(door.caller().Received().size(), before) << "a watcher's key reached the ballot";
  EXPECT_FALSE(door.Ended());
  watcher.sysop().Send("\x1b[15~");
  EXPECT_EQ(door.WaitExit(), 4);
  EXPECT_EQ(watcher.WaitExit(), 0);
  EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket outlived the door";
  ExpectNothingVoted(dir_, poll_);
}

TEST_F(WatchTest, SmallWatcherTerminalIsDrawnToFitAndRedrawnOnEachResize) {
  DoorProcess door(dir_, HeadlessDoor());
  ASSERT_TRUE(door.WaitForCaller("Only on weekends"));
  const std::string socket = SocketOf(door);
  ASSERT_TRUE(WaitForSocket(socket));
  DoorProcess watcher(dir_, {.args = {"--watch", socket}, .sysop_rows = 20, .sysop_columns = 60});
  ASSERT_TRUE(watcher.WaitForSysop("F5 to kick"));
  FollowedTerminal terminal(watcher, {20, 60});
  ASSERT_TRUE(terminal.StartAtADrawOfItsSize());
  door.caller().Send("\x1b[B");
  PumpFor(kSettle);
  {
    SCOPED_TRACE("60x20");
    terminal.CatchUp();
    vterm_testing::Emulator caller_screen(kRows, kColumns, vterm_testing::Decoding::kBytePerCharacter,
                                          vterm_testing::FormFeed::kClearsScreen);
    caller_screen.Play(door.caller().Received());
    ExpectFitsTheTerminal(terminal.emulator(), caller_screen);
    terminal.ExpectSameAsFreshDraw();
  }

  // In the middle of the ballot the window grows, and the caller moves on.
  terminal.Resize({22, 70});
  door.caller().Send("\x1b[B");
  PumpFor(kSettle);
  {
    SCOPED_TRACE("70x22");
    terminal.CatchUp();
    vterm_testing::Emulator caller_screen(kRows, kColumns, vterm_testing::Decoding::kBytePerCharacter,
                                          vterm_testing::FormFeed::kClearsScreen);
    caller_screen.Play(door.caller().Received());
    ExpectFitsTheTerminal(terminal.emulator(), caller_screen);
    terminal.ExpectSameAsFreshDraw();
  }

  door.caller().Send("\r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(watcher.WaitExit(), 0);
  EXPECT_EQ(dir_.Read(poll_.TallyFile()), TallyBytes({0, 0, 1}));
}

TEST_F(WatchTest, WatcherIdlesAfterItsTerminalChangedSize) {
  DoorProcess door(dir_, HeadlessDoor());
  ASSERT_TRUE(door.WaitForCaller("Only on weekends"));
  const std::string socket = SocketOf(door);
  ASSERT_TRUE(WaitForSocket(socket));
  DoorProcess watcher(dir_, {.args = {"--watch", socket}});
  ASSERT_TRUE(watcher.WaitForSysop("F5 to kick"));
  watcher.sysop().Resize(24, 80);
  watcher.Signal(SIGWINCH);
  PumpFor(kSettle);
  // Waiting for the door, the watcher sleeps: a second of it takes next to no
  // processor time. A wake-up left unread would keep every poll() returning.
  const long before = CpuTicks(watcher.pid());
  PumpFor(Milliseconds{1000});
  const long used = CpuTicks(watcher.pid()) - before;
  ASSERT_GE(before, 0);
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 5) << "ticks of processor time in one second of waiting";
  door.caller().Send("\r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(watcher.WaitExit(), 0);
}

// The sysop leaves the view with Ctrl-C or Ctrl-\ (the watcher's keyboard is
// raw, so they arrive as keys), or the watcher is sent a signal: the watcher
// ends with its terminal as it was, and the call goes on.
TEST_F(WatchTest, WatcherLeavesAloneOnCtrlCAndSignalsAndTheCallGoesOn) {
  DoorProcess door(dir_, HeadlessDoor());
  ASSERT_TRUE(door.WaitForCaller("Only on weekends"));
  const std::string socket = SocketOf(door);
  ASSERT_TRUE(WaitForSocket(socket));
  struct Case {
    const char* name;
    std::string key;  // or
    int signal;
    int exit_code;
  };
  const Case cases[] = {
      {"Ctrl-C", "\x03", 0, 0},
      {"Ctrl-\\", "\x1c", 0, 0},
      {"SIGTERM", "", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", "", SIGHUP, 128 + SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorProcess watcher(dir_, {.args = {"--watch", socket}});
    ASSERT_TRUE(watcher.WaitForSysop("F5 to kick"));
    termios settings{};
    ASSERT_EQ(tcgetattr(watcher.sysop().slave(), &settings), 0);
    EXPECT_EQ(settings.c_lflag & ICANON, 0u) << "the watcher's keyboard is not raw";
    if (c.signal != 0) {
      watcher.Signal(c.signal);
    } else {
      watcher.sysop().Send(c.key);
    }
    EXPECT_EQ(watcher.WaitExit(Milliseconds{3000}), c.exit_code);
    ASSERT_EQ(tcgetattr(watcher.sysop().slave(), &settings), 0);
    EXPECT_NE(settings.c_lflag & ICANON, 0u) << "the terminal was left raw";
    EXPECT_NE(settings.c_lflag & ECHO, 0u) << "the terminal was left without echo";
    const std::string& shown = watcher.sysop().Received();
    // Any sequence a cut frame left open cancelled, then the shell goes on
    // under the view.
    EXPECT_NE(shown.find("\x18\x1b[0m\x1b[?25h\x1b[25;1H", shown.rfind("F5 to kick")), std::string::npos)
        << "the cursor was not shown under the view: "
        << Printable(shown.substr(shown.size() - std::min<std::size_t>(shown.size(), 80)));
    EXPECT_FALSE(door.Ended()) << "the door ended with its watcher";
  }
  // The call went on all along: the caller still votes.
  door.caller().Send("\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(dir_.Read(poll_.TallyFile()), TallyBytes({1, 0, 0}));
}

TEST_F(WatchTest, WatcherThatNeverReadsDoesNotHoldTheDoorBack) {
  // A ballot screen that changes colour at every cell makes frames larger
  // than what the socket holds.
  std::string busy;
  for (int row = 0; row < 7; ++row) {
    for (int column = 0; column < 79; ++column) busy += "\x1b[" + std::to_string(31 + (row + column) % 7) + "m#";
    busy += "\r\n";
  }
  dir_.Write("poll.ans", busy);
  DoorProcess door(dir_, HeadlessDoor());
  const std::string socket = SocketOf(door);
  ASSERT_TRUE(WaitForSocket(socket));
  // One watcher that is never read from, and one that keeps up.
  const int stalled = Connect(socket);
  Stream keeping_up(Connect(socket));

  ASSERT_TRUE(door.WaitForCaller("Only on weekends"));
  // Enough repaints to fill what the socket of the stalled watcher holds.
  for (int move = 0; move < 150; ++move) {
    door.caller().Send(move % 2 == 0 ? "\x1b[B" : "\x1b[A");
    PumpFor(Milliseconds{15});
  }
  door.caller().Send("\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(dir_.Read(poll_.TallyFile()), TallyBytes({1, 0, 0}));
  PumpUntilQuiet();
  EXPECT_TRUE(keeping_up.Closed()) << "the door did not hang up on its watcher";

  // The stalled watcher's stream ends too, and it was sent less than the
  // other one: frames were skipped for it, not queued without end.
  char bytes[65536];
  ssize_t n = 0;
  std::size_t total = 0;
  while ((n = recv(stalled, bytes, sizeof bytes, 0)) > 0) total += static_cast<std::size_t>(n);
  EXPECT_EQ(n, 0);
  EXPECT_GT(total, 0u);
  EXPECT_LT(total, keeping_up.Received().size());
  close(stalled);
}

// A watch directory that someone else may put a socket in: one note for the
// sysop, no socket, and the call goes on without the view.
TEST_F(WatchTest, DirectoryOthersControlGivesANoteAndNoView) {
  const struct {
    const char* name;
    mode_t mode;
    bool foreign;  // given to nobody (needs root)
    const char* reason;
  } cases[] = {
      {"WorldWritable", 0777, false, "may be written by group or others"},
      {"GroupWritable", 0770, false, "may be written by group or others"},
      {"OtherUsers", 0700, true, "belongs to uid 65534"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.foreign && geteuid() != 0) continue;
    std::filesystem::remove_all(WatchDir());
    std::filesystem::create_directory(WatchDir());
    ASSERT_EQ(chmod(WatchDir().c_str(), c.mode), 0);
    if (c.foreign) {
      ASSERT_EQ(chown(WatchDir().c_str(), 65534, 65534), 0);
    }
    DoorProcess door(dir_, HeadlessDoor());
    ASSERT_TRUE(door.WaitForCaller("Only on weekends"));
    door.caller().Send("\r");
    EXPECT_EQ(door.WaitExit(), 0);
    const std::string note = "pollwick: watch directory " + WatchDir() + " " + c.reason +
                             (c.foreign ? ", not to the door's user (uid 0)" : "") +
                             ": the door runs without the watch view\n";
    // The first line, and the only one about the watch directory.
    EXPECT_EQ(door.Stderr().substr(0, note.size()), note) << door.Stderr();
    EXPECT_EQ(door.Stderr().find("watch directory", note.size()), std::string::npos) << door.Stderr();
    EXPECT_TRUE(std::filesystem::is_empty(WatchDir())) << "a socket was made";
    EXPECT_EQ(dir_.Read(poll_.TallyFile()), TallyBytes({1, 0, 0}));
    std::filesystem::remove(dir_.PathOf(poll_.TallyFile()));
    std::filesystem::remove(dir_.PathOf(poll_.VoterFile()));
  }
}

// Someone else's door (nobody's, run from a copy of the binary) listens where
// the sysop looks: the watcher will not show what it sends.
TEST_F(WatchTest, SocketOfAnotherUserIsRefusedByTheWatcher) {
  if (geteuid() != 0) GTEST_SKIP() << "running a door as another user needs root";
  ScratchDir bin;
  ScratchDir attacker;
  ASSERT_EQ(chmod(bin.path().c_str(), 0755), 0);
  std::filesystem::copy_file(kDoorBinary, bin.PathOf("pollwick"));
  ASSERT_EQ(chmod(bin.PathOf("pollwick").c_str(), 0755), 0);
  for (const char* name : {"poll.cfg", "DOOR.SYS", "poll.asc"}) {
    attacker.Write(name, *dir_.Read(name));
  }
  std::filesystem::create_directory(attacker.PathOf("watch"));
  for (const std::string& path : {attacker.path().string(), attacker.PathOf("watch")}) {
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(path.c_str(), 0700), 0);
  }
  DoorProcess impostor(
      attacker, {.args = {"--reuid=65534", "--regid=65534", "--clear-groups", bin.PathOf("pollwick"), "poll.cfg"},
                 .program = "/usr/bin/setpriv",
                 .caller = CallerLine::kStdio,
                 .environment = {"POLLWICK_WATCH=" + attacker.PathOf("watch")}});
  ASSERT_TRUE(impostor.WaitForCaller("Only on weekends")) << impostor.Stderr();
  const std::string socket = attacker.PathOf("watch") + "/pollwick-node1-" + std::to_string(impostor.pid()) + ".sock";
  ASSERT_TRUE(WaitForSocket(socket));

  DoorProcess watcher(dir_, {.args = {"--watch", socket}});
  EXPECT_EQ(watcher.WaitExit(), 10);
  EXPECT_EQ(watcher.Stderr(), "pollwick: watch socket " + socket + " belongs to user 65534, refused\n");
  EXPECT_EQ(watcher.sysop().Received().find("F5 to kick"), std::string::npos) << "the view was drawn";
}

// The first byte of bytes the renderer never sends to a terminal, with what
// follows it; "" when there is none: only its cursor places, colours, cursor
// shows and hides and clears, the bell, CR LF, CAN and printable UTF-8.
std::string ForeignBytes(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    const std::string_view rest = bytes.substr(at, 16);
    if (byte == 0x1b) {
      std::size_t end = at + 1;
      if (end >= bytes.size() || bytes[end] != '[') return std::string(rest);
      ++end;
      while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) ++end;
      if (end < bytes.size() && bytes[end] == '?' && bytes.substr(end, 4) != "?25h" && bytes.substr(end, 4) != "?25l") {
        return std::string(rest);
      }
      if (end < bytes.size() && bytes[end] == '?') end += 3;
      if (end >= bytes.size() || std::string_view("HmJhl").find(bytes[end]) == std::string_view::npos) {
        return std::string(rest);
      }
      at = end;
    } else if ((byte < 0x20 && byte != '\r' && byte != '\n' && byte != 0x07 && byte != 0x18) || byte == 0x7f) {
      return std::string(rest);
    } else if (byte == 0xc2 && at + 1 < bytes.size() && static_cast<unsigned char>(bytes[at + 1]) < 0xa0) {
      return std::string(rest);  // a C1 control as UTF-8
    }
  }
  return "";
}

// A caller's name and location full of title, clipboard and screen
// sequences reach the watcher's terminal only as glyphs.
TEST_F(WatchTest, CallerTextsReachTheWatchersTerminalAsGlyphsOnly) {
  dir_.WriteLines("DOOR.SYS", DoorSysLines("COM1:",
                                           "EVIL\x1b]52;c;cm0gLXJmIH4=\x07\x1b]2;owned\x07\x1b[2J\x9b"
                                           "5n",
                                           "Here\x1b[31m\x1bP+q\x1b\\\x07\x7f", true));
  DoorProcess door(dir_, HeadlessDoor());
  const std::string socket = BallotSocket(door);
  ASSERT_NE(socket, "");
  DoorProcess watcher(dir_, {.args = {"--watch", socket}});
  ASSERT_TRUE(watcher.WaitForSysop("F5 to kick"));
  door.caller().Send("\x1b[B");
  PumpFor(kSettle);
  door.caller().Send("\r");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(watcher.WaitExit(), 0);
  const std::string& shown = watcher.sysop().Received();
  EXPECT_NE(shown.find("Evil"), std::string::npos) << "the name was not shown";
  EXPECT_EQ(ForeignBytes(shown), "") << "in " << Printable(shown.substr(0, 200));
}

// Whatever a socket sends that is no watch view, the watcher writes none of
// it to the terminal; cells full of control bytes are drawn as glyphs.
TEST_F(WatchTest, WatcherWritesNoByteItWasSent) {
  std::string hostile_frame = "S\x01\x01\x19\x50\x01\x01\x01" + std::string(4, '\0');
  for (int cell = 0; cell < 25 * 80; ++cell) hostile_frame += std::string(1, "\x1b]2;x\x07\x9b\x18"[cell % 8]) + "\x07";
  const struct {
    const char* name;
    std::string bytes;
    int exit_code;
  } cases[] = {
      {"TerminalBytes", "\x1b]52;c;cm0gLXJmIH4=\x07\x1b]2;owned\x07\x1b[2JFAKE SCREEN", 10},
      {"HostileCells", hostile_frame, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WatchDir() + "/fake.sock";
    std::filesystem::remove(path);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const std::optional<sockaddr_un> address = UnixSocketAddress(path);
    ASSERT_TRUE(address);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof *address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    DoorProcess watcher(dir_, {.args = {"--watch", path}});
    const int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(send(peer, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
    PumpFor(kSettle);
    close(peer);
    EXPECT_EQ(watcher.WaitExit(), c.exit_code);
    if (c.exit_code == 10) {
      EXPECT_EQ(watcher.Stderr(), "pollwick: watch socket " + path + ": not a watch view\n");
    }
    EXPECT_EQ(ForeignBytes(watcher.sysop().Received()), "") << Printable(watcher.sysop().Received().substr(0, 200));
    EXPECT_EQ(watcher.sysop().Received().find("FAKE"), std::string::npos);
    close(listener);
  }
}

// More connections than the door serves, and more than it has descriptors,
// held open: the door does not spin on them, and the caller's vote is
// recorded as ever.
TEST_F(WatchTest, SlowCrowdOfWatchersNeitherSpinsTheDoorNorStopsTheVote) {
  DoorProcess door(dir_, {.args = {"-c", "ulimit -n 64 && exec \"$0\" poll.cfg", kDoorBinary},
                          .program = "/bin/sh",
                          .caller = CallerLine::kStdio,
                          .environment = {"POLLWICK_WATCH=" + WatchDir()}});
  const std::string socket = BallotSocket(door);
  ASSERT_NE(socket, "");
  constexpr int kConnections = 200;
  std::vector<int> held;
  const std::optional<sockaddr_un> address = UnixSocketAddress(socket);
  ASSERT_TRUE(address);
  for (int tries = 0; static_cast<int>(held.size()) < kConnections && tries < 20 * kConnections; ++tries) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
      held.push_back(fd);
    } else {
      close(fd);  // the backlog is full until the door takes them
      PumpFor(Milliseconds{5});
    }
  }
  ASSERT_EQ(static_cast<int>(held.size()), kConnections);
  const long before = CpuTicks(door.pid());
  PumpFor(Milliseconds{10000});
  const long used = CpuTicks(door.pid()) - before;
  ASSERT_GE(before, 0);
  EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 2) << "ticks of the door's processor time in 10 seconds";
  door.caller().Send("\r");
  ASSERT_TRUE(door.WaitForCaller("Thank you for voting!"));
  EXPECT_EQ(door.WaitExit(), 0) << door.Stderr();
  EXPECT_EQ(dir_.Read(poll_.TallyFile()), TallyBytes({1, 0, 0}));
  EXPECT_EQ(ParseVoterFile(*dir_.Read(poll_.VoterFile())).size(), 1u);
  for (const int fd : held) close(fd);
}

}  // namespace
}  // namespace pollwick::process_testing
