// The caller on a socket: a socket pair or a loopback connection plays the
// BBS's telnet server or the port the BBS listens on.
#include "platform/line/socket_channel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/fatal_error.h"
#include "tests/support/pty.h"

namespace pollwick {
namespace {

using test_support::AllByteValues;
using test_support::CloseFd;
using test_support::ReceiveFrom;
using test_support::SendAll;
using test_support::WaitForBytes;
using ::testing::HasSubstr;

// Both ends belong to this struct: a channel made by Inherited leaves the door's end open, so the
// destructor closes it. Declare the pair before the channel, so the channel is destroyed first and
// never holds a closed descriptor.
struct SocketPair {
  SocketPair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds); }
  ~SocketPair() {
    CloseFd(fds[0]);
    CloseFd(fds[1]);
  }
  int door() const { return fds[0]; }
  int caller() const { return fds[1]; }
  int fds[2] = {-1, -1};
};

// A listener on a free loopback port.
struct Listener {
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0 here, which lets the kernel choose a free one at bind; getsockname then
    // reads back which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections into this backlog by itself, so Connect can return before
    // the same thread calls accept.
    EXPECT_EQ(listen(fd, 1), 0);
    socklen_t length = sizeof address;
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port = ntohs(address.sin_port);
  }
  ~Listener() { CloseFd(fd); }
  std::string Address() const { return "tcp:127.0.0.1:" + std::to_string(port); }
  int fd = -1;
  int port = 0;
};

TEST(SocketChannel, TelnetCommandsNeverReachTheDoorAndAreAnsweredOnce) {
  SocketPair pair;
  ASSERT_EQ(ExamineHandedSocket(pair.door()), HandedSocket::kCallerConnection);
  auto channel = SocketChannel::Inherited(pair.door());
  // A window-size offer before the first key, a request in the middle, an
  // Are You There (answered with a bell), Enter as CR NUL.
  SendAll(pair.caller(),
          "\xFF\xFB\x1F"
          "1\xFF\xFD\x18"
          "2\xFF\xF6\r");
  // Sent apart because a NUL inside the literal above would end it early. It also means the CR and
  // its NUL may arrive in separate reads.
  SendAll(pair.caller(), std::string(1, '\0'));
  ASSERT_EQ(WaitForBytes(*channel, 3), 3);
  EXPECT_EQ(channel->Read(3), "12\r");
  // Three bytes refuse the offer, three refuse the request and one is the bell, 7 in all, in the
  // order the commands came.
  EXPECT_EQ(ReceiveFrom(pair.caller(), 7, 300), "\xFF\xFE\x1F\xFF\xFC\x18\a");
  // The NUL after the CR must not be left behind as a key of its own.
  EXPECT_EQ(channel->BytesWaiting(), 0);
}

TEST(SocketChannel, TelnetDoublesEvery255GoingOut) {
  SocketPair pair;
  auto channel = SocketChannel::Inherited(pair.door());
  // The literal is split because "\xFFb" would be read as a single, longer hex escape.
  channel->Write(
      "a\xFF"
      "b");
  EXPECT_EQ(ReceiveFrom(pair.caller(), 4, 300),
            "a\xFF\xFF"
            "b");
}

TEST(SocketChannel, InheritedSocketStaysOpenForTheBbs) {
  SocketPair pair;
  {
    auto channel = SocketChannel::Inherited(pair.door());
    // The channel's destructor calls Close a second time, which must do nothing.
    channel->Close();
  }
  EXPECT_EQ(ExamineHandedSocket(pair.door()), HandedSocket::kCallerConnection);
}

TEST(SocketChannel, PeerClosingOrResettingIsALostCarrier) {
  for (const bool reset : {false, true}) {
    Listener listener;
    auto channel = SocketChannel::Connect(listener.Address());
    int peer = accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    EXPECT_TRUE(channel->CarrierPresent());
    if (reset) {
      // Lingering for zero seconds makes close send a reset instead of an orderly end, so the
      // door's side sees an error rather than end of input.
      const linger abort_on_close{1, 0};
      setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    }
    CloseFd(peer);
    bool carrier = true;
    // The news travels through the kernel, so the carrier may last a moment longer; 200 tries of 5
    // ms allow it about a second.
    for (int tries = 0; tries < 200 && carrier; ++tries) {
      test_support::SleepMs(5);
      carrier = channel->CarrierPresent();
    }
    EXPECT_FALSE(carrier) << (reset ? "reset" : "closed");
    channel->Write("after the end");  // nothing goes out, nothing fails
  }
}

TEST(SocketChannel, ConnectionTheDoorOpensIsRaw) {
  Listener listener;
  auto channel = SocketChannel::Connect(listener.Address());
  const int peer = accept(listener.fd, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  // All 256 values include 255, which a telnet layer would take for the start of a command coming
  // in and double going out.
  const std::string all = AllByteValues();
  SendAll(peer, all);
  ASSERT_EQ(WaitForBytes(*channel, 256), 256);
  EXPECT_EQ(channel->Read(256), all);
  channel->Write(all);
  // Asks for one byte more than was written, so a doubled 255 would show up as a 257th byte.
  EXPECT_EQ(ReceiveFrom(peer, 257, 300), all);
  close(peer);
}

TEST(SocketChannel, RefusedOrMalformedAddressIsAFailureNamingIt) {
  std::string refused;
  {
    Listener listener;
    refused = listener.Address();
  }  // closed: nobody listens there now
  // Without its prefix the second address has no colon and the third has nothing before its colon,
  // so SplitAddress rejects both before a socket is made. Only the first gets as far as
  // connecting.
  for (const std::string& address : {refused, std::string("tcp:127.0.0.1"), std::string("tcp::23")}) {
    try {
      SocketChannel::Connect(address);
      ADD_FAILURE() << address << " connected";
    } catch (const DoorFailure& failure) {
      EXPECT_THAT(failure.what(), HasSubstr(address));
    }
  }
}

TEST(SocketChannel, ReceiveBufferAndStallLimitHoldAsOnATty) {
  {
    SocketPair pair;
    auto channel = SocketChannel::Inherited(pair.door());
    SendAll(pair.caller(), std::string(2048, 'k') + "x");
    // The count of 2049 is never reached, so this waits its full 300 ms and gives the last byte
    // time to arrive.
    WaitForBytes(*channel, 2049, 300);
    EXPECT_EQ(channel->BytesWaiting(), 2048);
    EXPECT_EQ(channel->Read(2049), std::string(2048, 'k')) << "the byte beyond 2048 is dropped, without an error";
  }
  SocketPair pair;
  auto channel = SocketChannel::Inherited(pair.door(), 200);
  try {
    // 8 << 20 is 8 MiB, more than the kernel holds for the pair, so the write has to wait for room
    // and meets the 200 ms limit.
    channel->Write(std::string(8 << 20, 'x'));  // the caller reads nothing
    ADD_FAILURE() << "a write nobody takes returned";
  } catch (const DoorFailure& failure) {
    EXPECT_THAT(failure.what(), HasSubstr("output stalled"));
  }
}

// Fills what the kernel holds for the caller, who reads nothing yet; answers
// how many bytes that took.
std::size_t FillTheLine(int door_fd) {
  const int flags = fcntl(door_fd, F_GETFL);
  // On a blocking descriptor the write that finds the line full would hang; this way it fails and
  // ends the loop.
  fcntl(door_fd, F_SETFL, flags | O_NONBLOCK);
  const std::string chunk(4096, 'f');
  std::size_t filled = 0;
  ssize_t put;
  while ((put = write(door_fd, chunk.data(), chunk.size())) > 0) filled += static_cast<std::size_t>(put);
  // The mode belongs to the socket, not to this function, and a later test checks that it is
  // blocking.
  fcntl(door_fd, F_SETFL, flags);
  return filled;
}

TEST(SocketChannel, OnAFullLineRequestsAreAnsweredWithoutWaitingAndWholeBeforeTheNextText) {
  SocketPair pair;
  auto channel = SocketChannel::Inherited(pair.door(), 200);
  const std::size_t filled = FillTheLine(pair.door());
  SendAll(pair.caller(), "\xFF\xFD\x18k");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForBytes(*channel, 1), 1) << "a full line held the check for keys";
  // Waiting for room would last until the stall limit of 200 ms, so 150 ms tells an answer set
  // aside from one that waited.
  EXPECT_LT(test_support::MsSince(start), 150);
  // Once the caller reads, the answer goes out before the next text.
  std::string received = ReceiveFrom(pair.caller(), filled, 300);
  // StreamOut puts the owed refusal before the new text: 3 bytes and "x" make the 4 received
  // below.
  channel->Write("x");
  received += ReceiveFrom(pair.caller(), 4, 300);
  EXPECT_EQ(received.size(), filled + 4);
  EXPECT_EQ(received.substr(filled), "\xFF\xFC\x18x");
}

TEST(SocketChannel, AWriteWaitingForRoomStopsWhenTheDoorGivesUpAndNothingWaitsAfterwards) {
  SocketPair pair;
  auto channel = SocketChannel::Inherited(pair.door(), 5000);
  FillTheLine(pair.door());
  int asked = 0;
  bool stayed_blocking = true;  // the BBS's socket keeps its mode while the door waits for room
  channel->GiveUpSendingWhen([&] {
    // One sighting of non-blocking mode keeps this false for the rest of the test.
    stayed_blocking = stayed_blocking && (fcntl(pair.door(), F_GETFL) & O_NONBLOCK) == 0;
    // The first two questions get a no and the third a yes; exactly 3 at the end shows that the
    // write did not ask again after the yes.
    return ++asked == 3;
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(channel->Write(std::string(1 << 20, 'w')));
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(stayed_blocking);
  // The stall limit is 5000 ms here, so ending within 2000 ms can only come from giving up.
  EXPECT_LT(test_support::MsSince(start), 2000) << "no stall: the write stopped when asked";
  start = std::chrono::steady_clock::now();
  channel->WriteIfRoom("You're outta time for today!");
  EXPECT_LT(test_support::MsSince(start), 100);
}

TEST(SocketChannel, OnlyAConnectedStreamSocketIsTheCallersConnection) {
  SocketPair pair;
  Listener listener;
  const int unconnected = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  int closed = dup(pipe_fds[0]);
  CloseFd(closed);
  int datagrams[2];
  // The two datagram ends are connected to each other, so getpeername would accept them; only the
  // socket type rules them out.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, datagrams), 0);
  const int connected_tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(listener.port));
  // Nobody accepts this connection; waiting in the listener's backlog is enough for it to have a
  // peer.
  ASSERT_EQ(connect(connected_tcp, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Case {
    const char* name;
    int fd;
    HandedSocket expected;
  };
  const Case cases[] = {
      {"socket pair", pair.door(), HandedSocket::kCallerConnection},
      {"TCP connection", connected_tcp, HandedSocket::kCallerConnection},
      {"listening socket", listener.fd, HandedSocket::kListening},
      {"stream socket never connected", unconnected, HandedSocket::kOther},
      {"pipe", pipe_fds[0], HandedSocket::kOther},
      {"closed descriptor", closed, HandedSocket::kOther},
      {"no descriptor", -1, HandedSocket::kOther},
      {"datagram socket", datagrams[0], HandedSocket::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(ExamineHandedSocket(c.fd), c.expected) << c.name;

  // Standard error made a connection, as under a service manager: still the sysop's.
  const int saved_stderr = dup(STDERR_FILENO);
  // Without the saved copy standard error could not be put back, so the test stops before
  // replacing it.
  ASSERT_GE(saved_stderr, 0);
  dup2(pair.door(), STDERR_FILENO);
  // The pair's end counts as a caller's connection under its own number, so only the check for
  // descriptor 2 can change the answer. The result is judged after standard error is restored, so
  // that no message goes into the pair.
  const HandedSocket on_stderr = ExamineHandedSocket(STDERR_FILENO);
  dup2(saved_stderr, STDERR_FILENO);
  close(saved_stderr);
  EXPECT_EQ(on_stderr, HandedSocket::kOther);

  // The pair and the listener close their own descriptors, so they are left out here.
  for (const int fd : {unconnected, pipe_fds[0], pipe_fds[1], datagrams[0], datagrams[1], connected_tcp}) close(fd);
}

}  // namespace
}  // namespace pollwick
