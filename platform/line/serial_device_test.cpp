// The tty channel on a pseudo-terminal pair, the test holding the master (the
// caller's side, as a BBS's telnet server would).
#include "platform/line/serial_device.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/fatal_error.h"
#include "platform/linux_platform.h"
#include "tests/support/pty.h"
#include "tests/support/scratch_dir.h"

namespace pollwick {
namespace {

using test_support::AllByteValues;
using test_support::MsSince;
using test_support::PtyCaller;
using test_support::SleepMs;
using test_support::WaitForBytes;
using ::testing::HasSubstr;
using SteadyClock = std::chrono::steady_clock;

std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const DoorFailure& failure) {
    return failure.what();
  }
  return "";
}

class SerialDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  line.Write(out);
  EXPECT_EQ(caller_.Receive(out.size()), out);

  const std::string in = AllByteValues() + "\r\n" + AllByteValues();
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
  left_behind.c_cflag |= HUPCL | PARENB | CSTOPB;
  left_behind.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
  left_behind.c_iflag |= ICRNL | IXON | ISTRIP;
  left_behind.c_oflag |= OPOST | ONLCR;
  left_behind.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  for (const auto& speed : speeds) {
    SCOPED_TRACE(speed.bps);
    ASSERT_EQ(tcsetattr(caller_.master(), TCSANOW, &left_behind), 0);
    SerialDevice line(caller_.slave_path(), speed.bps);
    termios mode{};
    ASSERT_EQ(tcgetattr(caller_.master(), &mode), 0);
    EXPECT_EQ(cfgetospeed(&mode), speed.constant);
    EXPECT_EQ(cfgetispeed(&mode), speed.constant);
    EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(mode.c_cflag & (PARENB | CSTOPB | HUPCL), 0u);
    EXPECT_EQ(mode.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(mode.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);
  }
}

TEST_F(SerialDeviceTest, RefusesSpeedsAPortCannotRun) {
  for (std::int32_t speed : {0, 1234, 230400, -300}) {
    EXPECT_THAT(FailureOf([&] { SerialDevice line(caller_.slave_path(), speed); }),
                HasSubstr("speed " + std::to_string(speed)));
  }
}

TEST_F(SerialDeviceTest, DiscardsWhatArrivedBeforeTheOpen) {
  caller_.Send("stale");
  SleepMs(30);
  SerialDevice line(caller_.slave_path(), 9600);
  caller_.Receive(5, 30);  // the cooked line echoed it before the door came
  SleepMs(30);
  EXPECT_EQ(line.BytesWaiting(), 0);
  caller_.Send("x");
  ASSERT_EQ(WaitForBytes(line, 1), 1);
  EXPECT_EQ(line.Read(1), "x");
}

TEST_F(SerialDeviceTest, CallerHangingUpDropsTheCarrierAndNothingFails) {
  SerialDevice line(caller_.slave_path(), 2400);
  caller_.Send("bye");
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

TEST_F(SerialDeviceTest, KeepsTheFirst2048UnreadBytesAndDropsTheRestWithoutAnError) {
  for (int arriving : {2048, 2049}) {
    SCOPED_TRACE(arriving);
    SerialDevice line(caller_.slave_path(), 115200);
    std::string bytes;
    for (int i = 0; i < arriving; ++i) bytes += static_cast<char>('a' + i % 26);
    caller_.Send(bytes);
    const int waiting = WaitForBytes(line, kReceiveBufferSize);
    ASSERT_EQ(waiting, kReceiveBufferSize);
    SleepMs(50);  // let the last byte, if any, reach the line too
    EXPECT_EQ(line.BytesWaiting(), kReceiveBufferSize);
    const std::string failure = FailureOf([&] { EXPECT_EQ(line.Read(waiting), bytes.substr(0, kReceiveBufferSize)); });
    EXPECT_EQ(failure, "");
  }
}

TEST_F(SerialDeviceTest, CloseIsSafeTwiceAndLeavesTheDeviceUsable) {
  {
    SerialDevice line(caller_.slave_path(), 19200);
    line.Close();
    line.Close();
    EXPECT_EQ(line.WaitDescriptor(), -1);
    EXPECT_FALSE(line.CarrierPresent());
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
  SerialDevice line(caller_.slave_path(), 115200, 300);
  const std::string flood(1 << 20, 'z');  // far beyond what the pty buffers
  const auto start = SteadyClock::now();
  EXPECT_THAT(FailureOf([&] { line.Write(flood); }), HasSubstr("output stalled"));
  EXPECT_LT(MsSince(start), 3000);
}

TEST_F(SerialDeviceTest, ASlowButMovingLineIsNotAStall) {
  // The caller takes a little at a time, more slowly than the stall limit
  // allows for the whole text: each bit taken is progress.
  SerialDevice line(caller_.slave_path(), 115200, 300);
  std::string text;
  for (int i = 0; text.size() < (1 << 17); ++i) text += "line " + std::to_string(i) + "\r\n";
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    while (received.size() < text.size()) {
      pollfd ready{caller_.master(), POLLIN, 0};
      if (poll(&ready, 1, 2000) <= 0) break;  // the door gave up: nothing more comes
      const ssize_t n = read(caller_.master(), buffer, sizeof buffer);
      if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
      SleepMs(20);
    }
  });
  const auto start = SteadyClock::now();
  EXPECT_EQ(FailureOf([&] { line.Write(text); }), "");
  reader.join();
  EXPECT_GT(MsSince(start), 300);
  EXPECT_EQ(received, text);
}

struct UnusableCase {
  const char* name;
  const char* device;  // "" for a regular file made by the test
  const char* reason;
};

void PrintTo(const UnusableCase& c, std::ostream* out) { *out << c.name; }

class UnusableDeviceTest : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableDeviceTest, FailsNamingTheDeviceBeforeAnythingIsSent) {
  const UnusableCase& c = GetParam();
  const test_support::ScratchDir scratch;
  const std::filesystem::path file = scratch.path() / "not_a_tty";
  std::ofstream(file).close();
  const std::string device = *c.device != '\0' ? c.device : file.string();
  setenv("POLLWICK_COM3", device.c_str(), 1);
  const std::string failure = FailureOf([] { SerialDevice line(CommDevicePath(3), 9600); });
  unsetenv("POLLWICK_COM3");
  EXPECT_THAT(failure, HasSubstr(device));
  EXPECT_THAT(failure, HasSubstr(c.reason));
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableDeviceTest,
                         ::testing::Values(UnusableCase{"Missing", "/nonexistent", "cannot open"},
                                           UnusableCase{"RegularFile", "", "not a terminal"}),
                         [](const ::testing::TestParamInfo<UnusableCase>& row) { return std::string(row.param.name); });

TEST(CommDevicePath, MapsComPortsToDevices) {
  unsetenv("POLLWICK_COM1");
  EXPECT_EQ(CommDevicePath(1), "/dev/ttyS0");
  setenv("POLLWICK_COM4", "", 1);  // set but empty: as if not set
  EXPECT_EQ(CommDevicePath(4), "/dev/ttyS3");
  setenv("POLLWICK_COM4", "/dev/ttyUSB0", 1);
  EXPECT_EQ(CommDevicePath(4), "/dev/ttyUSB0");
  unsetenv("POLLWICK_COM4");
  for (int port : {0, 5, -1}) {
    EXPECT_THAT(FailureOf([&] { CommDevicePath(port); }), HasSubstr("COM" + std::to_string(port)));
  }
}

// The Linux machine opens this channel for a COM port the environment names.
TEST_F(SerialDeviceTest, PlatformOpensTheDeviceTheEnvironmentNames) {
  LinuxPlatform platform;
  std::unique_ptr<CommChannel> line = platform.OpenComm(2, 57600);
  ASSERT_NE(dynamic_cast<SerialDevice*>(line.get()), nullptr);
  line->Write("hello\r\n");
  EXPECT_EQ(caller_.Receive(7), "hello\r\n");
  EXPECT_THAT(FailureOf([&] { platform.OpenComm(7, 57600); }), HasSubstr("COM7"));
}

}  // namespace
}  // namespace pollwick
