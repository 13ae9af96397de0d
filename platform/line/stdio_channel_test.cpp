// The caller on standard input and output, over a pseudo-terminal (a BBS's
// telnet server) and over pipes. Cases that hang up a pipe or install signal
// handlers run in a forked child.
#include "platform/line/stdio_channel.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "gtest/gtest.h"
#include "platform/base/fatal_error.h"
#include "platform/linux_platform.h"
#include "platform/os/signals.h"
#include "tests/support/pty.h"

namespace pollwick {
namespace {

using test_support::AllByteValues;
using test_support::Child;
using test_support::CloseFd;
using test_support::MsSince;
using test_support::OpenPtyMaster;
using test_support::ReceiveFrom;
using test_support::SendAll;
using test_support::WaitForBytes;
using SteadyClock = std::chrono::steady_clock;

// Both ends of a caller's line: the door's standard input and output, and the
// caller's side of them.
struct Line {
  int door_in = -1;
  int door_out = -1;
  int caller_writes = -1;
  int caller_reads = -1;
  int master = -1;  // pty only: the caller's side, both directions
  bool pty = false;

  ~Line() {
    int* fds[] = {&door_in, &door_out, &caller_writes, &caller_reads, &master};
    for (int* fd : fds) {
      const int open_fd = *fd;
      if (open_fd < 0) continue;
      close(open_fd);
      for (int* alias : fds) {
        if (*alias == open_fd) *alias = -1;
      }
    }
  }
  void HangUpCallersWriter() {
    if (pty) return HangUpAll();
    CloseFd(caller_writes);
  }
  void HangUpCallersReader() {
    if (pty) return HangUpAll();
    CloseFd(caller_reads);
  }
  void HangUpAll() {
    if (pty) {
      CloseFd(master);
      caller_writes = caller_reads = -1;
      return;
    }
    CloseFd(caller_writes);
    CloseFd(caller_reads);
  }
};

enum class Transport { kPty, kPipes };

std::unique_ptr<Line> MakeLine(Transport transport) {
  auto line = std::make_unique<Line>();
  if (transport == Transport::kPty) {
    line->pty = true;
    std::string slave_path;
    line->master = OpenPtyMaster(slave_path);
    if (line->master < 0) return nullptr;
    line->door_in = line->door_out = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
    line->caller_writes = line->caller_reads = line->master;
    if (line->door_in < 0) return nullptr;
    return line;
  }
  int to_door[2];
  int from_door[2];
  if (pipe(to_door) != 0 || pipe(from_door) != 0) return nullptr;
  line->door_in = to_door[0];
  line->caller_writes = to_door[1];
  line->caller_reads = from_door[0];
  line->door_out = from_door[1];
  return line;
}

void PrintTo(Transport transport, std::ostream* out) { *out << (transport == Transport::kPty ? "pty" : "pipes"); }

class StdioTransportTest : public ::testing::TestWithParam<Transport> {};

TEST_P(StdioTransportTest, CarriesEveryByteValueBothWaysUntranslated) {
  std::unique_ptr<Line> line = MakeLine(GetParam());
  ASSERT_NE(line, nullptr);
  termios before{};
  if (line->pty) {
    ASSERT_EQ(tcgetattr(line->door_in, &before), 0);
  }
  {
    StdioChannel channel(line->door_in, line->door_out);
    EXPECT_TRUE(channel.CarrierPresent());
    // LF stays LF and CR LF stays CR LF: no output translation on a terminal.
    const std::string out = AllByteValues() + "a\nb\r\n";
    channel.Write(out);
    EXPECT_EQ(ReceiveFrom(line->caller_reads, out.size()), out);
    // The descriptor, shared with the BBS, is blocking again after the write.
    EXPECT_EQ(fcntl(line->door_out, F_GETFL) & O_NONBLOCK, 0);

    const std::string in = AllByteValues() + "\r\n\x03\x1a";  // Ctrl-C and Ctrl-Z are bytes, not signals
    SendAll(line->caller_writes, in);
    ASSERT_EQ(WaitForBytes(channel, static_cast<int>(in.size())), static_cast<int>(in.size()));
    EXPECT_EQ(channel.Read(10) + channel.Read(static_cast<int>(in.size())), in);
    // Nothing typed came back as an echo before the door's own next byte.
    channel.Write("!");
    EXPECT_EQ(ReceiveFrom(line->caller_reads, 2, 100), "!");

    channel.Close();
    channel.Close();
    EXPECT_EQ(channel.WaitDescriptor(), -1);
    EXPECT_FALSE(channel.CarrierPresent());
    EXPECT_THROW(channel.Write("x"), DoorFailure);
    EXPECT_NE(fcntl(line->door_in, F_GETFD), -1) << "standard input was closed";
  }
  if (line->pty) {
    termios after{};
    ASSERT_EQ(tcgetattr(line->door_in, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
  }
}

TEST(StdioChannel, SetsATerminalRawForTheRun) {
  std::unique_ptr<Line> line = MakeLine(Transport::kPty);
  ASSERT_NE(line, nullptr);
  termios cooked{};
  ASSERT_EQ(tcgetattr(line->door_in, &cooked), 0);
  ASSERT_NE(cooked.c_lflag & ECHO, 0u);
  StdioChannel channel(line->door_in, line->door_out);
  termios raw{};
  ASSERT_EQ(tcgetattr(line->door_in, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
}

// The pieces of one screen: the shared descriptor is non-blocking for the
// whole run and blocking again when it ends, or when the line closes in it.
TEST(StdioChannel, AWriteRunSwitchesTheBlockingModeOnceAndPutsItBack) {
  std::unique_ptr<Line> line = MakeLine(Transport::kPipes);
  ASSERT_NE(line, nullptr);
  const auto non_blocking = [&] { return (fcntl(line->door_out, F_GETFL) & O_NONBLOCK) != 0; };
  StdioChannel channel(line->door_in, line->door_out);
  channel.BeginWriteRun();
  channel.Write("first ");
  EXPECT_TRUE(non_blocking());
  channel.BeginWriteRun();  // a run inside a run changes nothing
  channel.Write("second ");
  channel.EndWriteRun();
  EXPECT_TRUE(non_blocking());
  channel.Write("third");
  channel.EndWriteRun();
  EXPECT_FALSE(non_blocking());
  EXPECT_EQ(ReceiveFrom(line->caller_reads, 18), "first second third");

  channel.BeginWriteRun();
  channel.Write("!");
  channel.Close();  // ended inside a run: the BBS gets its descriptor back as it was
  EXPECT_FALSE(non_blocking());
  channel.EndWriteRun();
  EXPECT_FALSE(non_blocking());
}

INSTANTIATE_TEST_SUITE_P(Transports, StdioTransportTest, ::testing::Values(Transport::kPty, Transport::kPipes),
                         [](const ::testing::TestParamInfo<Transport>& row) {
                           return std::string(row.param == Transport::kPty ? "Pty" : "Pipes");
                         });

struct HangUpCase {
  const char* name;
  Transport transport;
  void (Line::*hang_up)();
  bool write_first;  // the door is sending when the caller goes
};

void PrintTo(const HangUpCase& c, std::ostream* out) { *out << c.name; }

class StdioHangUpTest : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(StdioHangUpTest, IsALostCarrierAndNothingElse) {
  const HangUpCase& c = GetParam();
  Child child([&c] {
    InstallSignalHandlers();  // a reader gone from the pipe must give EPIPE, not kill the door
    std::unique_ptr<Line> line = MakeLine(c.transport);
    if (line == nullptr) return std::string("no line");
    StdioChannel channel(line->door_in, line->door_out);
    std::string problems;
    if (!channel.CarrierPresent()) problems += "no carrier at the start; ";
    SendAll(line->caller_writes, "typed");
    if (WaitForBytes(channel, 5) != 5) problems += "input lost; ";
    ((*line).*c.hang_up)();
    if (!c.write_first && channel.CarrierPresent()) problems += "carrier still present; ";
    try {
      channel.Write("are you there?");
      channel.Write("still?");
    } catch (const DoorFailure& failure) {
      problems += std::string("write failed: ") + failure.what() + "; ";
    }
    if (channel.CarrierPresent()) problems += "carrier present after writing; ";
    if (channel.BytesWaiting() != 5 || channel.Read(5) != "typed") problems += "typed bytes lost; ";
    return problems;
  });
  EXPECT_EQ(child.Finish(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StdioHangUpTest,
    ::testing::Values(HangUpCase{"PtyMasterClosed", Transport::kPty, &Line::HangUpAll, false},
                      HangUpCase{"PtyMasterClosedWhileSending", Transport::kPty, &Line::HangUpAll, true},
                      HangUpCase{"EndOfInput", Transport::kPipes, &Line::HangUpCallersWriter, false},
                      HangUpCase{"ReaderOfOutputGone", Transport::kPipes, &Line::HangUpCallersReader, false},
                      HangUpCase{"ReaderOfOutputGoneWhileSending", Transport::kPipes, &Line::HangUpCallersReader, true},
                      HangUpCase{"BothPipesClosed", Transport::kPipes, &Line::HangUpAll, false}),
    [](const ::testing::TestParamInfo<HangUpCase>& row) { return std::string(row.param.name); });

// The door as a BBS runs a native door: COM1 named "stdio", standard input and
// output a terminal that belongs to the caller. The local screen and keyboard
// must leave that terminal alone.
TEST(StdioChannel, OpenedAsAComPortTakesOverStandardInputAndOutput) {
  std::unique_ptr<Line> line = MakeLine(Transport::kPty);
  ASSERT_NE(line, nullptr);
  Child child(
      [] {
        setenv("POLLWICK_COM1", "stdio", 1);
        LinuxPlatform platform;
        platform.Screen().Write("LOCAL ONLY");
        std::unique_ptr<CommChannel> channel = platform.OpenComm(1, 2400);
        platform.Flush();
        channel->Write("hello\r\n");
        std::string problems;
        const auto start = SteadyClock::now();
        // As the door polls: the local keyboard first, then the channel.
        while (MsSince(start) < 2000) {
          if (platform.LocalKeyboard().KeyWaiting()) problems += "the caller's key went to the local keyboard; ";
          if (channel->BytesWaiting() > 0) break;
          platform.WaitForInput(channel.get());
        }
        if (channel->Read(5) != "k") problems += "the caller's key did not come through the channel; ";
        channel->Write("bye");
        channel->Close();
        return problems;
      },
      line->door_in, line->door_out);
  EXPECT_EQ(ReceiveFrom(line->master, 7), "hello\r\n");
  SendAll(line->master, "k");
  EXPECT_EQ(ReceiveFrom(line->master, 3), "bye");
  EXPECT_EQ(child.Finish(), "");
}

}  // namespace
}  // namespace pollwick
