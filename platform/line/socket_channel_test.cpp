// The caller on a socket: a socket pair or a loopback connection plays the
// BBS's telnet server or the port the BBS listens on.
#include "platform/line/socket_channel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 1);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~Listener() { CloseFd(fd); }
  std::string Address() const { return "tcp:127.0.0.1:" + std::to_string(port); }
  int fd = -1;
  int port = 0;
};

TEST(SocketChannel, TelnetCommandsNeverReachTheDoorAndAreAnsweredOnce) {
  SocketPair pair;
  ASSERT_TRUE(IsOpenSocket(pair.door()));
  auto channel = SocketChannel::Inherited(pair.door());
  // A window-size offer before the first key, a request in the middle, Enter as CR NUL.
  SendAll(pair.caller(),
          "\xFF\xFB\x1F"
          "1\xFF\xFD\x18"
          "2\r");
  SendAll(pair.caller(), std::string(1, '\0'));
  ASSERT_EQ(WaitForBytes(*channel, 3), 3);
  EXPECT_EQ(channel->Read(3), "12\r");
  EXPECT_EQ(ReceiveFrom(pair.caller(), 6, 300), "\xFF\xFE\x1F\xFF\xFC\x18");
  EXPECT_EQ(channel->BytesWaiting(), 0);
}

TEST(SocketChannel, TelnetDoublesEvery255GoingOut) {
  SocketPair pair;
  auto channel = SocketChannel::Inherited(pair.door());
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
    channel->Close();
  }
  EXPECT_TRUE(IsOpenSocket(pair.door()));
}

TEST(SocketChannel, PeerClosingOrResettingIsALostCarrier) {
  for (const bool reset : {false, true}) {
    Listener listener;
    auto channel = SocketChannel::Connect(listener.Address());
    int peer = accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    EXPECT_TRUE(channel->CarrierPresent());
    if (reset) {
      const linger abort_on_close{1, 0};
      setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    }
    CloseFd(peer);
    bool carrier = true;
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
  const std::string all = AllByteValues();
  SendAll(peer, all);
  ASSERT_EQ(WaitForBytes(*channel, 256), 256);
  EXPECT_EQ(channel->Read(256), all);
  channel->Write(all);
  EXPECT_EQ(ReceiveFrom(peer, 257, 300), all);
  close(peer);
}

TEST(SocketChannel, RefusedOrMalformedAddressIsAFailureNamingIt) {
  std::string refused;
  {
    Listener listener;
    refused = listener.Address();
  }  // closed: nobody listens there now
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
    WaitForBytes(*channel, 2049, 300);
    EXPECT_EQ(channel->BytesWaiting(), 2048);
    EXPECT_EQ(channel->Read(2049), std::string(2048, 'k')) << "the byte beyond 2048 is dropped, without an error";
  }
  SocketPair pair;
  auto channel = SocketChannel::Inherited(pair.door(), 200);
  try {
    channel->Write(std::string(8 << 20, 'x'));  // the caller reads nothing
    ADD_FAILURE() << "a write nobody takes returned";
  } catch (const DoorFailure& failure) {
    EXPECT_THAT(failure.what(), HasSubstr("output stalled"));
  }
}

TEST(SocketChannel, OnlyAnOpenStreamSocketCounts) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  EXPECT_FALSE(IsOpenSocket(pipe_fds[0]));
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  EXPECT_FALSE(IsOpenSocket(pipe_fds[0]));  // closed now
  EXPECT_FALSE(IsOpenSocket(-1));
  int datagrams[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, datagrams), 0);
  EXPECT_FALSE(IsOpenSocket(datagrams[0]));
  close(datagrams[0]);
  close(datagrams[1]);
}

}  // namespace
}  // namespace pollwick
