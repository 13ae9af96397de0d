#include "platform/watch/watch_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/base/fatal_error.h"
#include "platform/watch/unix_socket.h"
#include "platform/watch/watch_protocol.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

int Connect(const std::string& path) {
  const int fd = ConnectUnixSocket(path);
  EXPECT_GE(fd, 0) << path << ": " << std::strerror(errno);
  return fd;
}

std::string ReadWaiting(int fd) {
  std::string out;
  char bytes[65536];
  ssize_t n = 0;
  while ((n = recv(fd, bytes, sizeof bytes, MSG_DONTWAIT)) > 0) out.append(bytes, static_cast<std::size_t>(n));
  return out;
}

TEST(WatchServerTest, UnusableDirectoriesAreRefusedByName) {
  test_support::ScratchDir dir;
  const std::string base = dir.path().string();
  std::ofstream(base + "/file") << "x";
  std::filesystem::create_directory(base + "/foreign");
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown((base + "/foreign").c_str(), 65534, 65534), 0);
  }
  const std::pair<std::string, std::string> cases[] = {
      {base + "/missing", "watch directory " + base + "/missing: No such file"},
      {base + "/file", "watch directory " + base + "/file: not a directory"},
      {root ? base + "/foreign" : "/", "not owned by the door's user"},
  };
  for (const auto& [path, message] : cases) {
    try {
      WatchServer server(path, 1);
      ADD_FAILURE() << path << " was accepted";
    } catch (const DoorFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find(message), std::string::npos) << failure.what();
    }
  }
}

TEST(WatchServerTest, LateWatcherGetsAWholeFrameAndF5CutBetweenReadsCounts) {
  test_support::ScratchDir dir;
  Console console;
  console.Write("hello");
  WatchServer server(dir.path().string(), 2);
  const int early = Connect(server.SocketPath());
  server.Publish(console, 0);
  const std::string first = ReadWaiting(early);
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  console.Write("!");
  const int late = Connect(server.SocketPath());
  server.Publish(console, 1);
  const std::string update = ReadWaiting(early);
  EXPECT_EQ(update.find("\x1b[2J"), std::string::npos) << "the early watcher gets only what changed";
  EXPECT_NE(update.find('!'), std::string::npos);
  const std::string whole = ReadWaiting(late);
  EXPECT_NE(whole.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(whole.find("hello!"), std::string::npos);

  // Keys other than F5 are dropped; the two bytes of F5 may come apart.
  send(late, "\x1b[Ax\0", 5, 0);
  EXPECT_FALSE(server.KeyWaiting());
  send(late, "\x3f", 1, 0);
  EXPECT_EQ(server.ReadKey(), std::string("\0\x3f", 2));
  EXPECT_FALSE(server.KeyWaiting());

  server.Close();
  EXPECT_FALSE(std::filesystem::exists(server.SocketPath()));
  ReadWaiting(late);
  char byte = 0;
  EXPECT_EQ(recv(late, &byte, 1, 0), 0) << "the watcher is hung up on";
  close(early);
  close(late);
}

TEST(WatchServerTest, EachSizeReportBringsAFullFrameAtThatSize) {
  test_support::ScratchDir dir;
  Console console;
  console.Write("hello");
  WatchServer server(dir.path().string(), 3);
  const int small = Connect(server.SocketPath());
  const int standard = Connect(server.SocketPath());
  server.Publish(console, 0);
  ReadWaiting(small);
  ReadWaiting(standard);

  for (int report = 0; report < 2; ++report) {
    // The same size twice: a terminal that went through another size and
    // back has lost what it showed.
    const std::string size = SizeReport({20, 60});
    send(small, size.data(), size.size(), 0);
    server.Service();
    console.Write("!");
    server.Publish(console, 1 + report);
    const std::string frame = ReadWaiting(small);
    EXPECT_NE(frame.find("\x1b[2J"), std::string::npos) << report;
    // Twenty rows of sixty columns.
    EXPECT_NE(frame.find("\x1b[20;1H"), std::string::npos) << report;
    EXPECT_EQ(frame.find("\x1b[21;1H"), std::string::npos) << report;
    EXPECT_NE(frame.find("hello" + std::string(1 + report, '!') + std::string(54 - report, ' ') + "\x1b[2;1H"),
              std::string::npos)
        << report;
    const std::string update = ReadWaiting(standard);
    EXPECT_EQ(update.find("\x1b[2J"), std::string::npos) << "a watcher that did not report is not redrawn";
    EXPECT_NE(update.find('!'), std::string::npos);
  }
  EXPECT_FALSE(server.KeyWaiting()) << "a size report is not a key";
  close(small);
  close(standard);
}

}  // namespace
}  // namespace pollwick
