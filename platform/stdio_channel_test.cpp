// The caller on standard input and output, over a pseudo-terminal (a BBS's
// telnet server) and over pipes, and the ending signals. Cases that hang up a
// pipe or install signal handlers run in a forked child.
#include "platform/stdio_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/fatal_error.h"
#include "platform/linux_platform.h"
#include "platform/signals.h"

namespace pollwick {
namespace {

using ::testing::HasSubstr;
using SteadyClock = std::chrono::steady_clock;

std::string AllByteValues() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

double MsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// What arrives on fd until n bytes have come or nothing comes for quiet_ms.
std::string ReceiveFrom(int fd, std::size_t n, int quiet_ms = 1000) {
  std::string got;
  while (got.size() < n) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, quiet_ms) <= 0 || !(ready.revents & POLLIN)) break;
    char chunk[4096];
    const ssize_t n_read = read(fd, chunk, sizeof chunk);
    if (n_read <= 0) break;
    got.append(chunk, static_cast<std::size_t>(n_read));
  }
  return got;
}

int WaitForBytes(CommChannel& channel, int n, int timeout_ms = 2000) {
  const auto start = SteadyClock::now();
  int waiting = channel.BytesWaiting();
  while (waiting < n && MsSince(start) < timeout_ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    waiting = channel.BytesWaiting();
  }
  return waiting;
}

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
    line->master = posix_openpt(O_RDWR | O_NOCTTY);
    char name[128];
    if (line->master < 0 || grantpt(line->master) != 0 || unlockpt(line->master) != 0 ||
        ptsname_r(line->master, name, sizeof name) != 0) {
      return nullptr;
    }
    line->door_in = line->door_out = open(name, O_RDWR | O_NOCTTY);
    line->caller_writes = line->caller_reads = line->master;
    return line->door_in >= 0 ? std::move(line) : nullptr;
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

// A forked child running body while the parent plays the caller; Finish gives
// the child's report, "" when every check passed. Given descriptors become
// the child's standard input and output, /dev/null otherwise.
class Child {
 public:
  explicit Child(const std::function<std::string()>& body, int in_fd = -1, int out_fd = -1) {
    int report[2];
    if (pipe(report) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(report[0]);
      const int null = open("/dev/null", O_RDWR);
      dup2(in_fd >= 0 ? in_fd : null, STDIN_FILENO);
      dup2(out_fd >= 0 ? out_fd : null, STDOUT_FILENO);
      std::string result;
      try {
        result = body();
      } catch (const std::exception& error) {
        result = std::string("exception: ") + error.what();
      }
      [[maybe_unused]] const ssize_t ignored = write(report[1], result.data(), result.size());
      _exit(0);
    }
    close(report[1]);
    report_ = report[0];
  }
  std::string Finish() {
    if (pid_ < 0) return "fork failed";
    std::string result;
    char chunk[512];
    for (ssize_t n; (n = read(report_, chunk, sizeof chunk)) > 0;) result.append(chunk, static_cast<std::size_t>(n));
    close(report_);
    int status = 0;
    waitpid(pid_, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      result += " (child ended with status " + std::to_string(status) + ")";
    }
    pid_ = -1;
    return result;
  }
  ~Child() {
    if (pid_ > 0) Finish();
  }

 private:
  pid_t pid_ = -1;
  int report_ = -1;
};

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

class SignalTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalTest, IsNotedWakesThePipeAndDoesNotKill) {
  const int number = GetParam();
  Child child([number] {
    std::string problems;
    if (SignalWakeDescriptor() != -1) problems += "wake-up pipe before installing; ";
    InstallSignalHandlers();
    InstallSignalHandlers();  // a second call changes nothing
    const int wake = SignalWakeDescriptor();
    pollfd ready{wake, POLLIN, 0};
    if (wake < 0 || poll(&ready, 1, 0) != 0) problems += "wake-up pipe missing or full; ";
    if (PendingSignal() != 0) problems += "a signal pending at the start; ";
    raise(number);
    if (PendingSignal() != number) problems += "signal not noted; ";
    if (poll(&ready, 1, 0) != 1) problems += "wake-up pipe not written; ";
    // The first ending signal decides: a hang-up followed by SIGTERM stays a hang-up.
    raise(number == SIGTERM ? SIGINT : SIGTERM);
    if (PendingSignal() != number) problems += "first signal overwritten; ";
    return problems;
  });
  EXPECT_EQ(child.Finish(), "");
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, SignalTest, ::testing::Values(SIGHUP, SIGTERM, SIGINT));

}  // namespace
}  // namespace pollwick
