/*
 * Runs a real WatchServer on a socket in a scratch directory, with the test itself as the watchers
 * in the same thread. The server acts only inside its own calls, so each test connects or sends,
 * then calls Service, Publish or KeyWaiting, and only then looks at the watcher's end. Those looks
 * never block: they take what has already arrived, which makes the order of the calls part of each
 * test. Frames are decoded with the same reader a watcher uses.
 */
#include "platform/watch/watch_server.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/fatal_error.h"
#include "platform/watch/unix_socket.h"
#include "platform/watch/watch_protocol.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

// A failed connect is reported but does not stop the test; the caller then goes on with a negative
// descriptor.
int Connect(const std::string& path) {
  const int fd = ConnectUnixSocket(path);
  EXPECT_GE(fd, 0) << path << ": " << std::strerror(errno);
  return fd;
}

// Gives "" both when nothing is waiting and when the peer has closed, so HungUp makes a recv of
// its own to tell the two apart.
std::string ReadWaiting(int fd) {
  std::string out;
  char bytes[65536];
  ssize_t n = 0;
  while ((n = recv(fd, bytes, sizeof bytes, MSG_DONTWAIT)) > 0) out.append(bytes, static_cast<std::size_t>(n));
  return out;
}

// Row 1 of the screen the frames in bytes leave, as text.
std::string FirstRow(const std::string& bytes) {
  Console watcher;
  ScreenFrameReader reader;
  if (reader.Take(bytes, watcher) != ScreenFrameReader::Result::kNewFrame) return "(no frame)";
  std::string row;
  for (int column = 1; column <= Console::kColumns; ++column) row += static_cast<char>(watcher.At(1, column).glyph);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is "".
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// True when the peer has closed its end and nothing more is waiting.
bool HungUp(int fd) {
  // Frames still waiting would be read before the end of the stream, so they are drained first.
  ReadWaiting(fd);
  char byte = 0;
  // 0 is the end of the stream; an open but quiet socket gives -1 instead.
  return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST(WatchServerTest, MissingDirectoriesAreFatalAndOpenOrForeignOnesDistrusted) {
  test_support::ScratchDir dir;
  const std::string base = dir.path().string();
  std::ofstream(base + "/file") << "x";
  for (const char* name : {"/own", "/open", "/group", "/foreign"}) std::filesystem::create_directory(base + name);
  // The modes are set by chmod because the umask is taken off the mode a directory is created
  // with: under 022, 0777 would come out as 0755.
  chmod((base + "/own").c_str(), 0700);
  chmod((base + "/open").c_str(), 0777);
  chmod((base + "/group").c_str(), 0770);
  const bool root = geteuid() == 0;
  // Only root can give a directory away. For other users "/" serves as the foreign directory
  // below, which expects uid 0 to own it.
  if (root) {
    ASSERT_EQ(chown((base + "/foreign").c_str(), 65534, 65534), 0);
  }
  const std::pair<std::string, std::string> fatal[] = {
      {base + "/missing", "watch directory " + base + "/missing: No such file"},
      {base + "/file", "watch directory " + base + "/file: not a directory"},
  };
  for (const auto& [path, message] : fatal) {
    try {
      WatchDirectoryDistrust(path);
      ADD_FAILURE() << path << " was accepted";
    } catch (const DoorFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find(message), std::string::npos) << failure.what();
    }
  }
  const std::pair<std::string, std::string> distrusted[] = {
      {base + "/own", ""},
      {base + "/open", "may be written by group or others"},
      {base + "/group", "may be written by group or others"},
      {root ? base + "/foreign" : "/", root ? "belongs to uid 65534" : "belongs to uid 0"},
  };
  for (const auto& [path, reason] : distrusted) {
    const std::optional<std::string> distrust = WatchDirectoryDistrust(path);
    if (reason.empty()) {
      // The message is built only when the check fails, and distrust then holds a value, so the
      // dereference is sound.
      EXPECT_FALSE(distrust) << path << ": " << *distrust;
    } else {
      ASSERT_TRUE(distrust) << path;
      EXPECT_NE(distrust->find(reason), std::string::npos) << *distrust;
      // What the query returns as a reason, the constructor throws.
      EXPECT_THROW(WatchServer(path, 1), DoorFailure) << path;
    }
  }
}

TEST(WatchServerTest, LateWatcherGetsAWholeFrameAndF5CutBetweenReadsCounts) {
  test_support::ScratchDir dir;
  Console console;
  console.Write("hello");
  WatchServer server(dir.path().string(), 2);
  const int early = Connect(server.SocketPath());
  // Publish accepts pending connections before it sends, so no Service call is needed after
  // Connect.
  server.Publish(console, 0);
  const std::string first = ReadWaiting(early);
  EXPECT_EQ(first.size(), kScreenFrameSize);
  EXPECT_EQ(FirstRow(first), "hello");
  // The frame is compared with the last one given to this same watcher, which is why a late one
  // still gets a whole frame.
  server.Publish(console, 1);
  EXPECT_EQ(ReadWaiting(early), "") << "an unchanged console is not sent again";
  console.Write("!");
  const int late = Connect(server.SocketPath());
  server.Publish(console, 2);
  EXPECT_EQ(FirstRow(ReadWaiting(early)), "hello!");
  EXPECT_EQ(FirstRow(ReadWaiting(late)), "hello!");

  // Keys other than F5 are dropped; the two bytes of F5 may come apart.
  send(late, "\x1b[Ax\0", 5, 0);
  // The fifth byte sent is the 0 that begins F5. KeyWaiting reads it, and the watcher's input
  // remembers it until the 63 arrives.
  EXPECT_FALSE(server.KeyWaiting());
  send(late, "\x3f", 1, 0);
  EXPECT_EQ(server.ReadKey(), std::string("\0\x3f", 2));
  EXPECT_FALSE(server.KeyWaiting());

  server.Close();
  EXPECT_FALSE(std::filesystem::exists(server.SocketPath()));
  EXPECT_TRUE(HungUp(late)) << "the watcher is hung up on";
  close(early);
  close(late);
}

TEST(WatchServerTest, WatchersBeyondFourAreClosedAtOnce) {
  test_support::ScratchDir dir;
  Console console;
  console.Write("hello");
  WatchServer server(dir.path().string(), 3);
  std::vector<int> watchers;
  for (int i = 0; i < 6; ++i) {
    watchers.push_back(Connect(server.SocketPath()));
    // Serving after each connect keeps the listen backlog short and fills the places in order: 0
    // to 3 are kept, 4 and 5 closed.
    server.Service();
  }
  server.Publish(console, 0);
  for (std::size_t i = 0; i < watchers.size(); ++i) {
    if (i < WatchServer::kMaxWatchers) {
      EXPECT_EQ(FirstRow(ReadWaiting(watchers[i])), "hello") << i;
    } else {
      EXPECT_TRUE(HungUp(watchers[i])) << i;
    }
  }
  // One leaves: the next to come is served.
  close(watchers[0]);
  // Service accepts before it notices who has left. Had the next watcher connected before this
  // call, it would have met four watchers and been closed.
  server.Service();
  const int next = Connect(server.SocketPath());
  server.Service();
  console.Write("!");
  server.Publish(console, 1);
  EXPECT_EQ(FirstRow(ReadWaiting(next)), "hello!");
  close(next);
  for (std::size_t i = 1; i < watchers.size(); ++i) close(watchers[i]);
}

// With every descriptor of the process taken, a connection is still taken
// off the socket (and closed), so the door's wait does not wake for it again
// and again.
TEST(WatchServerTest, ConnectionWithNoDescriptorLeftIsTurnedAwayNotLeftPending) {
  test_support::ScratchDir dir;
  WatchServer server(dir.path().string(), 4);
  // Connected before the descriptors run out, since the watcher's end needs one too.
  const int waiting = Connect(server.SocketPath());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  std::vector<int> filler;
  rlimit tight = saved;
  // Only the soft limit is lowered, so it can be raised again afterwards; a low one also keeps the
  // filler short.
  tight.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  for (int fd; (fd = dup(0)) >= 0;) filler.push_back(fd);
  ASSERT_EQ(errno, EMFILE);

  pollfd wait{server.WaitDescriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&wait, 1, 0), 1) << "the connection is not pending";
  // accept4 fails with EMFILE here, so the server closes its spare descriptor, accepts into the
  // room that leaves, hangs up and opens the spare again.
  server.Service();
  EXPECT_EQ(poll(&wait, 1, 0), 0) << "the door's wait would wake again at once";
  // A quiet descriptor alone would not prove this, as the server also goes quiet when it stops
  // listening. The end of the stream shows the connection was accepted and closed.
  EXPECT_TRUE(HungUp(waiting));

  for (const int fd : filler) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  close(waiting);
}

}  // namespace
}  // namespace pollwick
