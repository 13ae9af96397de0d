// The live view of a node without a local screen, run as a BBS and a sysop
// would: the door with its caller on standard input and output, and
// `pollwick --watch` on a terminal of its own. What the watcher's terminal
// shows is read back through an independent emulator (libvterm).
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/door_process.h"
#include "tests/vterm/emulator.h"

namespace pollwick::process_testing {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr Milliseconds kSettle{300};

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
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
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

  // A BBS caller's terminal clears the screen on a form feed; a VT100 takes
  // it as a line feed, so the caller's bytes are played with FF as a clear.
  std::string caller_bytes;
  for (const char byte : door.caller().Received()) caller_bytes += byte == '\x0c' ? std::string("\x1b[H\x1b[2J") : std::string(1, byte);
  vterm_testing::Emulator caller_screen(kRows, kColumns, false);
  caller_screen.Play(caller_bytes);
  vterm_testing::Emulator watcher_screen(kRows, kColumns);
  watcher_screen.Play(watcher.sysop().Received());
  // Rows 1-23 are the caller's; the watcher also has the status rows.
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(AsciiRow(watcher_screen, row), AsciiRow(caller_screen, row)) << "row " << row;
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

TEST_F(WatchTest, DirectoryOfAnotherUserIsRefused) {
  std::string foreign = WatchDir();
  if (geteuid() == 0) {
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
  } else {
    foreign = "/";  // owned by root
  }
  DoorSetup setup = HeadlessDoor();
  setup.environment = {"POLLWICK_WATCH=" + foreign};
  DoorProcess door(dir_, setup);
  EXPECT_EQ(door.WaitExit(), 10);
  EXPECT_NE(door.Stderr().find("watch directory " + foreign + ": not owned by the door's user"), std::string::npos)
      << door.Stderr();
  EXPECT_TRUE(std::filesystem::is_empty(WatchDir()));
  ExpectNothingVoted(dir_, poll_);
}

}  // namespace
}  // namespace pollwick::process_testing
