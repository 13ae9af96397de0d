// The tty channel on a pseudo-terminal pair, the test holding the master (the
// caller's side, as a BBS's telnet server would), and the Linux machine's wait
// and clock around it. Tests that touch process-wide state (signal handlers,
// standard input and output, the time zone) run in a forked child.
#include "platform/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The counter is an int because a char would wrap before reaching 256 and the loop would not end.
// The string starts with a zero byte, so its length has to come from size(), not from a C-string
// scan.
std::string AllByteValues() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

// Measured on the steady clock, so setting the system time during a test cannot bend the result.
// Fractions of a millisecond are kept.
double MsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The caller's side of a pseudo-terminal pair.
class PtyCaller {
 public:
  // Nothing is thrown on failure: the constructor returns early and slave_path_ stays empty, which
  // Ready() reports. grantpt and unlockpt have to come before anyone opens the slave. O_NOCTTY
  // keeps the pair from becoming the test's controlling terminal.
  PtyCaller() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    char name[128];
    if (ptsname_r(master_, name, sizeof name) == 0) slave_path_ = name;
  }
  ~PtyCaller() { HangUp(); }
  PtyCaller(const PtyCaller&) = delete;
  PtyCaller& operator=(const PtyCaller&) = delete;

  bool Ready() const { return master_ >= 0 && !slave_path_.empty(); }
  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }

  // The loop is there because write() may take only part of the bytes. An error ends it silently,
  // so a test learns of lost bytes from what the door's side receives.
  void Send(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t put = write(master_, bytes.data(), bytes.size());
      if (put <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
  }
  // Everything the door sent, until n bytes have come or nothing more comes
  // for quiet_ms.
  std::string Receive(std::size_t n, int quiet_ms = 1000) const {
    // The result can be longer than n, since each read takes up to 4096 bytes; an equality check
    // therefore also catches surplus output.
    std::string got;
    while (got.size() < n) {
      // The quiet time starts afresh with each chunk, so it limits the gap between chunks and not
      // the whole call. A hang-up with no data left reports no POLLIN and ends the loop too.
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, quiet_ms) <= 0 || !(ready.revents & POLLIN)) break;
      char chunk[4096];
      const ssize_t n_read = read(master_, chunk, sizeof chunk);
      if (n_read <= 0) break;
      got.append(chunk, static_cast<std::size_t>(n_read));
    }
    return got;
  }
  // Resetting master_ to -1 makes a second call, or the destructor after an explicit hang-up, do
  // nothing; otherwise close() could hit a descriptor number that has been reused by then.
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string slave_path_;
};

// The byte count reached, or what was there when the time ran out. Bytes travel
// through the pty asynchronously, hence the short waits.
int WaitForBytes(CommChannel& channel, int n, int timeout_ms = 2000) {
  // The count is taken once before the clock matters, so bytes already there return at once. The
  // result may exceed n, which is why callers compare it with the exact number they expect.
  const auto start = SteadyClock::now();
  int waiting = channel.BytesWaiting();
  while (waiting < n && MsSince(start) < timeout_ms) {
    SleepMs(2);
    waiting = channel.BytesWaiting();
  }
  return waiting;
}

// Turns a DoorFailure into its message, with "" for no failure. Other exception types pass through
// and fail the test by themselves.
std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const DoorFailure& failure) {
    return failure.what();
  }
  return "";
}

// Runs body in a child whose standard input and output are /dev/null, so the
// test binary's terminal and signal dispositions stay as they are. The child's
// report is "" when every check passed.
std::string InChild(const std::function<std::string()>& body) {
  // The pipe carries the child's findings back. gtest expectations that fail inside the child are
  // recorded in the child's own memory and lost, so a body has to return its problems as text.
  int report[2];
  if (pipe(report) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    close(report[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    std::string result;
    // An exception leaving body() would unwind into the child's copy of the test runner, which
    // would then go on running tests there.
    try {
      result = body();
    } catch (const std::exception& error) {
      result = std::string("exception: ") + error.what();
    }
    [[maybe_unused]] const ssize_t ignored = write(report[1], result.data(), result.size());
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
    // which would otherwise come out twice.
    _exit(0);
  }
  // The parent has to give up its own write end first; while it stays open, the read loop below
  // would never see end of file.
  close(report[1]);
  std::string result;
  char chunk[512];
  // Reading comes before waitpid: a child whose report is larger than the pipe holds would block
  // in write() while the parent waited for its exit.
  for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;) result.append(chunk, static_cast<std::size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A crash or a kill may leave the report empty, which would look like success; adding the status
  // makes it a failure.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    result += " (child ended with status " + std::to_string(status) + ")";
  return result;
}

// Each test gets a fresh pty pair, with COM2 pointing at its slave side for as long as the test
// runs.
class SerialDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a pair that
    // could not be made.
    ASSERT_TRUE(caller_.Ready());
    setenv("POLLWICK_COM2", caller_.slave_path().c_str(), 1);
  }
  void TearDown() override { unsetenv("POLLWICK_COM2"); }
  PtyCaller caller_;
};

TEST_F(SerialDeviceTest, CarriesEveryByteValueBothWaysInOrder) {
  ASSERT_EQ(CommDevicePath(2), caller_.slave_path());
  SerialDevice line(CommDevicePath(2), 38400);
  EXPECT_FALSE(line.HasModemLines());
  EXPECT_TRUE(line.CarrierPresent());

  // No CR/LF translation, no stripping, no flow-control bytes eaten either way.
  const std::string out = AllByteValues() + "\r\n\n\r" + AllByteValues();
  // 256 + 4 + 256 = 516 bytes go out. The line ends in the middle are in unusual orders, so any CR
  // or LF added, dropped or swapped changes the result.
  line.Write(out);
  EXPECT_EQ(caller_.Receive(out.size()), out);

  const std::string in = AllByteValues() + "\r\n" + AllByteValues();
  // 514 bytes arrive, among them XON, XOFF, the interrupt character and end-of-file, which a line
  // not in raw mode would act on instead of delivering.
  caller_.Send(in);
  ASSERT_EQ(WaitForBytes(line, static_cast<int>(in.size())), static_cast<int>(in.size()));
  EXPECT_EQ(line.Read(100) + line.Read(1000), in);
  EXPECT_EQ(line.BytesWaiting(), 0);
  // Nothing the caller typed came back as an echo.
  EXPECT_EQ(caller_.Receive(1, 50), "");
}

TEST_F(SerialDeviceTest, ProgramsRaw8N1AtEachSpeedWithHupclCleared) {
  const struct {
    std::int32_t bps;
    speed_t constant;
  } speeds[] = {{75, B75},       {110, B110},     {150, B150},     {300, B300},      {600, B600},
                {1200, B1200},   {1800, B1800},   {2400, B2400},   {4800, B4800},    {9600, B9600},
                {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
  // The master reads and sets the slave's settings.
  termios left_behind{};
  ASSERT_EQ(tcgetattr(caller_.master(), &left_behind), 0);
  // Sets the opposite of what the open should leave: parity, two stop bits, hang-up on close,
  // translation, echo and line editing. A setting the open merely inherited would then show up
  // below.
  left_behind.c_cflag |= HUPCL | PARENB | CSTOPB;
  left_behind.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
  left_behind.c_iflag |= ICRNL | IXON | ISTRIP;
  left_behind.c_oflag |= OPOST | ONLCR;
  left_behind.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  for (const auto& speed : speeds) {
    SCOPED_TRACE(speed.bps);
    // Repeated for every speed, because the open in the previous round has already left the line
    // raw.
    ASSERT_EQ(tcsetattr(caller_.master(), TCSANOW, &left_behind), 0);
    SerialDevice line(caller_.slave_path(), speed.bps);
    termios mode{};
    ASSERT_EQ(tcgetattr(caller_.master(), &mode), 0);
    EXPECT_EQ(cfgetospeed(&mode), speed.constant);
    EXPECT_EQ(cfgetispeed(&mode), speed.constant);
    // CSIZE is a field of several bits, so it is masked and compared as a whole; testing the CS8
    // bits alone would not tell the sizes apart cleanly.
    EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(mode.c_cflag & (PARENB | CSTOPB | HUPCL), 0u);
    EXPECT_EQ(mode.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(mode.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);
  }
}

TEST_F(SerialDeviceTest, RefusesSpeedsAPortCannotRun) {
  // 0 is the termios code for hanging up, 1234 is no standard rate, 230400 lies above the highest
  // speed in the table of the test before, and -300 is negative. The message has to quote the
  // number.
  for (std::int32_t speed : {0, 1234, 230400, -300}) {
    EXPECT_THAT(FailureOf([&] { SerialDevice line(caller_.slave_path(), speed); }),
                HasSubstr("speed " + std::to_string(speed)));
  }
}

TEST_F(SerialDeviceTest, DiscardsWhatArrivedBeforeTheOpen) {
  caller_.Send("stale");
  // Lets the bytes reach the slave's input queue before the open; otherwise they could arrive
  // after the discard and count as fresh.
  SleepMs(30);
  SerialDevice line(caller_.slave_path(), 9600);
  caller_.Receive(5, 30);  // the cooked line echoed it before the door came
  // Time for any leftover byte to show itself, so that the count of 0 means something. The "x"
  // that follows proves that the discard happens at the open and not later.
  SleepMs(30);
  EXPECT_EQ(line.BytesWaiting(), 0);
  caller_.Send("x");
  ASSERT_EQ(WaitForBytes(line, 1), 1);
  EXPECT_EQ(line.Read(1), "x");
}

TEST_F(SerialDeviceTest, CallerHangingUpDropsTheCarrierAndNothingFails) {
  SerialDevice line(caller_.slave_path(), 2400);
  caller_.Send("bye");
  // The three bytes have to be in the receive buffer before the hang-up, so that reading them
  // later does not depend on what the kernel keeps of a dead line.
  ASSERT_EQ(WaitForBytes(line, 3), 3);
  caller_.HangUp();
  EXPECT_FALSE(line.CarrierPresent());
  EXPECT_FALSE(line.CarrierPresent());
  // What the caller typed before hanging up is still there to read; sending
  // into the gone line is quiet, the carrier test ends the call.
  EXPECT_EQ(line.BytesWaiting(), 3);
  EXPECT_EQ(line.Read(3), "bye");
  EXPECT_NO_THROW(line.Write("anyone there?"));
}

TEST_F(SerialDeviceTest, Reports2049UnreadBytesAtTheNextReadButNot2048) {
  // The buffer holds 2048 bytes: the first round fills it exactly and must read back cleanly, the
  // second sends one byte too many.
  for (int arriving : {2048, 2049}) {
    SCOPED_TRACE(arriving);
    SerialDevice line(caller_.slave_path(), 115200);
    std::string bytes;
    // A running alphabet instead of one repeated letter, so lost or reordered bytes show in the
    // comparison.
    for (int i = 0; i < arriving; ++i) bytes += static_cast<char>('a' + i % 26);
    caller_.Send(bytes);
    // Waits for the buffer's size and not for the number sent: the count stops at 2048, so waiting
    // for 2049 would use up the whole time-out.
    const int waiting = WaitForBytes(line, kReceiveBufferSize);
    ASSERT_EQ(waiting, kReceiveBufferSize);
    SleepMs(50);  // let the last byte, if any, reach the line too
    EXPECT_EQ(line.BytesWaiting(), kReceiveBufferSize);
    // With 2049 bytes Read throws, so the inner comparison is not reached and only the message is
    // checked. With 2048 it runs and the message stays empty.
    const std::string failure = FailureOf([&] { EXPECT_EQ(line.Read(waiting), bytes); });
    if (arriving > kReceiveBufferSize) {
      EXPECT_THAT(failure, HasSubstr("serial receive buffer overflow"));
      EXPECT_THAT(failure, HasSubstr(caller_.slave_path()));
    } else {
      EXPECT_EQ(failure, "");
    }
  }
}

TEST_F(SerialDeviceTest, CloseIsSafeTwiceAndLeavesTheDeviceUsable) {
  {
    SerialDevice line(caller_.slave_path(), 19200);
    line.Close();
    line.Close();
    // poll() ignores a negative descriptor, so a closed channel can still be handed to a wait.
    EXPECT_EQ(line.WaitDescriptor(), -1);
    EXPECT_FALSE(line.CarrierPresent());
    // Writing after Close is an error in the program and fails, unlike writing to a caller who has
    // hung up, which is quiet.
    EXPECT_THAT(FailureOf([&] { line.Write("x"); }), HasSubstr("closed"));
  }  // and the destructor closes nothing a third time
  SerialDevice again(caller_.slave_path(), 19200);
  again.Write("ok");
  EXPECT_EQ(caller_.Receive(2), "ok");
  // The settings left behind keep HUPCL off, so a later close keeps DTR.
  termios mode{};
  ASSERT_EQ(tcgetattr(caller_.master(), &mode), 0);
  EXPECT_EQ(mode.c_cflag & HUPCL, 0u);
}

TEST_F(SerialDeviceTest, ALineThatTakesNothingEndsInAFailureNotAHang) {
  // The third argument cuts the stall limit from 30000 ms to 300 ms. Nobody reads the master, so
  // the queue fills and then stops draining.
  SerialDevice line(caller_.slave_path(), 115200, 300);
  const std::string flood(1 << 20, 'z');  // far beyond what the pty buffers
  const auto start = SteadyClock::now();
  EXPECT_THAT(FailureOf([&] { line.Write(flood); }), HasSubstr("output stalled"));
  // Ten times the stall limit leaves room for a busy machine, yet is far below the default of 30
  // s, so a limit that was ignored would fail here.
  EXPECT_LT(MsSince(start), 3000);
}

struct UnusableCase {
  const char* name;
  const char* device;  // "" for a regular file made by the test
  const char* reason;
};

// gtest finds this by its name and argument types and prints the row's name instead of the
// struct's raw bytes.
void PrintTo(const UnusableCase& c, std::ostream* out) { *out << c.name; }

class UnusableDeviceTest : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableDeviceTest, FailsNamingTheDeviceBeforeAnythingIsSent) {
  const UnusableCase& c = GetParam();
  // The process id in the name keeps test processes running side by side from sharing, or
  // removing, each other's file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("pollwick_not_a_tty_" + std::to_string(getpid()));
  std::ofstream(file).close();
  const std::string device = *c.device != '\0' ? c.device : file.string();
  setenv("POLLWICK_COM3", device.c_str(), 1);
  const std::string failure = FailureOf([] { SerialDevice line(CommDevicePath(3), 9600); });
  unsetenv("POLLWICK_COM3");
  EXPECT_THAT(failure, HasSubstr(device));
  EXPECT_THAT(failure, HasSubstr(c.reason));
  // The regular file must still be empty: the open has to notice that it is no terminal before
  // writing to it. In the "Missing" row the file exists but is not the device.
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  std::filesystem::remove(file);
}

// The row names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, UnusableDeviceTest,
                         ::testing::Values(UnusableCase{"Missing", "/nonexistent", "cannot open"},
                                           UnusableCase{"RegularFile", "", "not a terminal"}),
                         [](const ::testing::TestParamInfo<UnusableCase>& row) { return std::string(row.param.name); });

TEST(CommDevicePath, MapsComPortsToDevices) {
  // A value set in the tester's own environment would otherwise replace the default path checked
  // next.
  unsetenv("POLLWICK_COM1");
  EXPECT_EQ(CommDevicePath(1), "/dev/ttyS0");
  setenv("POLLWICK_COM4", "", 1);  // set but empty: as if not set
  EXPECT_EQ(CommDevicePath(4), "/dev/ttyS3");
  setenv("POLLWICK_COM4", "/dev/ttyUSB0", 1);
  EXPECT_EQ(CommDevicePath(4), "/dev/ttyUSB0");
  unsetenv("POLLWICK_COM4");
  // 0 and 5 are the first ports outside the range on either side; the message has to name the port
  // as it was given.
  for (int port : {0, 5, -1}) {
    EXPECT_THAT(FailureOf([&] { CommDevicePath(port); }), HasSubstr("COM" + std::to_string(port)));
  }
}

// The Linux machine around the channel. The waits run in a child with its own
// pty pair: a hang-up needs every copy of the master closed.

TEST_F(SerialDeviceTest, PlatformOpensTheDeviceTheEnvironmentNames) {
  LinuxPlatform platform;
  std::unique_ptr<CommChannel> line = platform.OpenComm(2, 57600);
  // A fatal check, since the lines below use the pointer. It also shows that the platform chose
  // the tty channel and not another kind.
  ASSERT_NE(dynamic_cast<SerialDevice*>(line.get()), nullptr);
  line->Write("hello\r\n");
  EXPECT_EQ(caller_.Receive(7), "hello\r\n");
  EXPECT_THAT(FailureOf([&] { platform.OpenComm(7, 57600); }), HasSubstr("COM7"));
}

TEST(LinuxPlatformWait, WaitingWithNothingArrivingUsesUnderOnePercentOfACore) {
  const std::string report = InChild([] {
    PtyCaller caller;
    LinuxPlatform platform;
    SerialDevice line(caller.slave_path(), 38400);
    rusage before{};
    // The counters run from the start of the process, so a reading before and one after are
    // subtracted to leave out the setup.
    getrusage(RUSAGE_SELF, &before);
    const auto start = SteadyClock::now();
    int waits = 0;
    while (MsSince(start) < 3000) {
      platform.WaitForInput(&line);
      ++waits;
    }
    const double wall_ms = MsSince(start);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    auto ms = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    // User and system time together: a loop spinning on poll() spends much of its time in the
    // kernel. Over 3000 ms of waiting the limit comes to 30 ms.
    const double cpu_ms = ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime);
    std::string problems;
    if (cpu_ms >= wall_ms / 100)
      problems += "cpu " + std::to_string(cpu_ms) + " ms in " + std::to_string(wall_ms) + " ms; ";
    // Each wait lasts its quarter second: no wait returns early on an idle line.
    if (waits < 10 || waits > 13) problems += std::to_string(waits) + " waits in 3 s; ";
    return problems;
  });
  EXPECT_EQ(report, "");
}

TEST(LinuxPlatformWait, AByteFromTheCallerWakesTheWaitAtOnce) {
  const std::string report = InChild([] {
    PtyCaller caller;
    LinuxPlatform platform;
    SerialDevice line(caller.slave_path(), 38400);
    std::string problems;
    for (int trial = 0; trial < 5; ++trial) {
      // Atomic because the typist thread writes it and the main thread reads it. It is set just
      // before the send, so the latency includes the write itself.
      std::atomic<SteadyClock::rep> sent_at{0};
      std::thread typist([&] {
        // The delay grows from 40 to 80 ms over the five trials, so the byte falls at different
        // points of the wait.
        SleepMs(40 + 10 * trial);
        sent_at = SteadyClock::now().time_since_epoch().count();
        caller.Send("k");
      });
      const auto start = SteadyClock::now();
      platform.WaitForInput(&line);
      const auto woke = SteadyClock::now();
      typist.join();
      const double latency_ms =
          std::chrono::duration<double, std::milli>(woke.time_since_epoch() - SteadyClock::duration(sent_at.load()))
              .count();
      // The second limit stays below the quarter second of a full wait, so a wait that simply ran
      // out its time fails even if the byte came late.
      if (latency_ms >= 50 || MsSince(start) >= 200) {
        problems += "woke " + std::to_string(latency_ms) + " ms after the byte; ";
      }
      // Taking the byte out also empties the line, so the next trial's wait cannot end on an old
      // one.
      if (WaitForBytes(line, 1) != 1 || line.Read(1) != "k") problems += "byte lost; ";
    }
    // A byte already moved into the receive buffer is input too, though the
    // kernel no longer shows it to poll().
    caller.Send("z");
    WaitForBytes(line, 1);
    const auto start = SteadyClock::now();
    platform.WaitForInput(&line);
    if (MsSince(start) >= 20) problems += "a buffered byte did not end the wait; ";
    return problems;
  });
  EXPECT_EQ(report, "");
}

TEST(LinuxPlatformWait, CallerHangingUpEndsTheWaitAndTheCarrier) {
  const std::string report = InChild([] {
    PtyCaller caller;
    LinuxPlatform platform;
    SerialDevice line(caller.slave_path(), 38400);
    std::thread hang_up([&] {
      SleepMs(50);
      caller.HangUp();
    });
    const auto start = SteadyClock::now();
    platform.WaitForInput(&line);
    // Taken before the join, so that the time the other thread needs to finish is not counted.
    const double waited = MsSince(start);
    // Joined before the scope ends: the PtyCaller destructor also calls HangUp, and the two
    // threads must not change the descriptor at once.
    hang_up.join();
    std::string problems;
    // The hang-up comes at 50 ms. 120 ms leaves room for scheduling and still lies well under a
    // full wait of 250 ms.
    if (waited >= 120) problems += "hang-up noticed after " + std::to_string(waited) + " ms; ";
    if (line.CarrierPresent()) problems += "carrier still present; ";
    return problems;
  });
  EXPECT_EQ(report, "");
}

TEST(LinuxPlatformWait, AnEndingSignalWakesTheWaitAndKeepsItShort) {
  const std::string report = InChild([] {
    PtyCaller caller;
    // Has to come before the signal is raised, as SIGTERM's default action would kill the child.
    InstallSignalHandlers();
    LinuxPlatform platform;
    SerialDevice line(caller.slave_path(), 38400);
    // Handled on the sender's own thread, so only the wake-up pipe can end the
    // main thread's poll early.
    std::thread sender([] {
      SleepMs(50);
      raise(SIGTERM);
    });
    const auto start = SteadyClock::now();
    platform.WaitForInput(&line);
    const double waited = MsSince(start);
    sender.join();
    std::string problems;
    if (waited >= 100) problems += "signal noticed after " + std::to_string(waited) + " ms; ";
    if (platform.PendingSignal() != SIGTERM) problems += "signal not pending; ";
    const auto again = SteadyClock::now();
    // The signal is still noted after the first wait, so a second one must return at once;
    // otherwise the door would lose another quarter second before ending.
    platform.WaitForInput(&line);
    if (MsSince(again) >= 20) problems += "a wait with a signal pending blocked; ";
    return problems;
  });
  EXPECT_EQ(report, "");
}

TEST(LinuxClock, ReadsLocalTimeAsHhMmSsAndMmDdYyyy) {
  const std::string report = InChild([] {
    // With UTC as the local zone, the expected text can be worked out from the system clock
    // without zone rules. tzset makes the change take effect.
    setenv("TZ", "UTC", 1);
    tzset();
    LinuxClock clock;
    for (int attempt = 0; attempt < 3; ++attempt) {
      using namespace std::chrono;
      const auto now = system_clock::now();
      const std::string date = clock.Date();
      const std::string time = clock.TimeOfDay();
      // The clock is read several times, and a second that ticks over in between would make
      // correct answers differ. Such a round is thrown away, with three tries in all.
      if (floor<seconds>(system_clock::now()) != floor<seconds>(now)) continue;  // a second ticked over
      const year_month_day day{floor<days>(now)};
      // What remains after the whole days are taken off, split into fields: 32703 s after midnight
      // is 9 h, 5 min and 3 s, printed as "09:05:03".
      const hh_mm_ss<seconds> of_day{floor<seconds>(now - floor<days>(now))};
      char expected_date[16];
      char expected_time[16];
      std::snprintf(expected_date, sizeof expected_date, "%02u-%02u-%04d", static_cast<unsigned>(day.month()),
                    static_cast<unsigned>(day.day()), static_cast<int>(day.year()));
      std::snprintf(expected_time, sizeof expected_time, "%02d:%02d:%02d", static_cast<int>(of_day.hours().count()),
                    static_cast<int>(of_day.minutes().count()), static_cast<int>(of_day.seconds().count()));
      if (date != expected_date || time != expected_time) {
        return "read " + date + " " + time + ", expected " + expected_date + " " + expected_time;
      }
      // Spelled as a std::string because all returns of a lambda without a declared type must have
      // the same type; a plain "" would not compile beside the others.
      return std::string();
    }
    return std::string("the clock never held still");
  });
  EXPECT_EQ(report, "");
}

TEST(LinuxClock, PauseLastsItsSecondsUnlessAnEndingSignalArrives) {
  const std::string report = InChild([] {
    InstallSignalHandlers();
    struct sigaction other {};
    // A handler that does nothing, installed without SA_RESTART: the signal interrupts a sleep,
    // whereas SIGUSR1's default action would end the process.
    other.sa_handler = [](int) {};
    sigemptyset(&other.sa_mask);
    sigaction(SIGUSR1, &other, nullptr);
    LinuxClock clock;
    std::string problems;

    // pthread_kill aims at this very thread. A signal sent to the whole process could be handled
    // on the helper thread and leave the sleep undisturbed.
    const pthread_t pausing = pthread_self();
    std::thread nudge([pausing] {
      SleepMs(100);
      pthread_kill(pausing, SIGUSR1);  // interrupts the sleep, but is no ending signal
    });
    auto start = SteadyClock::now();
    clock.PauseSeconds(1);
    nudge.join();
    // A pause that gave up at the nudge would measure about 100 ms, so the lower limit shows that
    // the remaining time was slept as well.
    if (const double ms = MsSince(start); ms < 995 || ms > 1300)
      problems += "pause of 1 s took " + std::to_string(ms) + " ms; ";

    // The ending signal comes last because it stays noted once received, and a pause measured
    // after it could be cut short.
    std::thread terminate([pausing] {
      SleepMs(100);
      pthread_kill(pausing, SIGTERM);
    });
    start = SteadyClock::now();
    clock.PauseSeconds(5);
    terminate.join();
    // The signal comes at 100 ms into a pause of 5 s; ending within 500 ms shows that the rest was
    // dropped.
    if (const double ms = MsSince(start); ms > 500)
      problems += "SIGTERM ended the pause after " + std::to_string(ms) + " ms; ";
    return problems;
  });
  EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace pollwick
