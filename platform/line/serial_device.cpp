// A tty device as the caller's line. Raw 8N1 with CLOCAL, so reads never hang
// on the carrier: the door asks for carrier detect itself. HUPCL is cleared so
// closing leaves DTR on and the modem keeps the call for the BBS.
#include "platform/line/serial_device.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/base/fatal_error.h"

namespace pollwick {

namespace {

constexpr int kHandshakeLines = TIOCM_CTS | TIOCM_DSR;

struct LineSpeed {
  std::int32_t bps;
  speed_t constant;
};

constexpr std::array<LineSpeed, 14> kLineSpeeds{{
    {75, B75},
    {110, B110},
    {150, B150},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
}};

std::string SystemReason() { return std::strerror(errno); }

void SleepMs(int ms) {
  timespec pause{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

// Unix98 pty slaves (136-143) and masters (128-135), BSD ptys (2, 3): no modem
// lines, whatever the driver answers to TIOCMGET.
bool IsPseudoTerminal(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const unsigned int device_major = major(info.st_rdev);
  return (device_major >= 128 && device_major <= 143) || device_major == 2 || device_major == 3;
}

// The table's entry for speed; an unsupported speed is the DoorFailure the
// open and the check both give.
const LineSpeed& LineSpeedFor(const std::string& path, std::int32_t speed) {
  for (const LineSpeed& candidate : kLineSpeeds) {
    if (candidate.bps == speed) return candidate;
  }
  throw DoorFailure("serial device " + path + ": speed " + std::to_string(speed) + " is not supported");
}

std::string CannotOpen(const std::string& path, const std::string& reason) {
  return "cannot open serial device " + path + ": " + reason;
}

std::string NotATerminal(const std::string& path) { return "serial device " + path + " is not a terminal device"; }

}  // namespace

std::string CheckSerialDevice(const std::string& path, std::int32_t speed) {
  LineSpeedFor(path, speed);
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) throw DoorFailure(CannotOpen(path, SystemReason()));
  if (access(path.c_str(), R_OK | W_OK) != 0) throw DoorFailure(CannotOpen(path, SystemReason()));
  if (!S_ISCHR(info.st_mode)) throw DoorFailure(NotATerminal(path));
  return "character device " + std::to_string(major(info.st_rdev)) + "," + std::to_string(minor(info.st_rdev));
}

std::string CommDevicePath(int port) {
  if (port < 1 || port > 4) {
    throw DoorFailure("serial port COM" + std::to_string(port) + " does not exist (COM1 to COM4 are served)");
  }
  const std::string variable = "POLLWICK_COM" + std::to_string(port);
  const char* device = std::getenv(variable.c_str());
  if (device != nullptr && *device != '\0') return device;
  return "/dev/ttyS" + std::to_string(port - 1);
}

bool CommDeviceNamed(int port) {
  const std::string variable = "POLLWICK_COM" + std::to_string(port);
  const char* device = std::getenv(variable.c_str());
  return device != nullptr && *device != '\0';
}

SerialDevice::SerialDevice(std::string path, std::int32_t speed, int write_stall_ms)
    : FdChannel(path, path, write_stall_ms), path_(std::move(path)) {
  const LineSpeed* line_speed = &LineSpeedFor(path_, speed);

  const int fd = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw DoorFailure(CannotOpen(path_, SystemReason()));
  Attach(fd, fd, Output::kNonBlocking);
  auto fail = [this](const std::string& reason) {
    Close();
    throw DoorFailure(reason);
  };

  // The settings' read is the test for a terminal too, as isatty makes it.
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) {
    if (errno == ENOTTY || errno == EINVAL) fail(NotATerminal(path_));
    fail("cannot read the line settings of " + path_ + ": " + SystemReason());
  }
  int status = 0;
  modem_lines_ = ioctl(fd, TIOCMGET, &status) == 0 && !IsPseudoTerminal(fd);

  cfmakeraw(&mode);                                // no echo, no line editing, no translation, 8 bits kept
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNPAR);  // a byte with a framing error is still stored
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | HUPCL | CRTSCTS);
  mode.c_cflag |= CS8 | CREAD | CLOCAL;       // 8N1; carrier loss must not hang or hang up the line
  if (modem_lines_) mode.c_cflag |= CRTSCTS;  // the kernel holds each byte until CTS is on
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  cfsetispeed(&mode, line_speed->constant);
  cfsetospeed(&mode, line_speed->constant);
  if (tcsetattr(fd, TCSANOW, &mode) != 0) {
    fail("cannot set " + path_ + " to " + std::to_string(speed) + ",N,8,1: " + SystemReason());
  }

  if (modem_lines_) {
    int raise = TIOCM_RTS | TIOCM_DTR;
    if (ioctl(fd, TIOCMBIS, &raise) != 0) fail("cannot raise RTS and DTR on " + path_ + ": " + SystemReason());
    if (!AwaitHandshake()) fail("device time-out on " + path_ + ": CTS and DSR did not come on");
    serial_icounter_struct counts{};
    line_counters_ = ioctl(fd, TIOCGICOUNT, &counts) == 0;
    if (line_counters_) line_errors_ = static_cast<long long>(counts.frame) + counts.overrun + counts.buf_overrun;
  }
  tcflush(fd, TCIFLUSH);  // whatever arrived before the door started is not for it
}

bool SerialDevice::LinesReady() {
  int status = 0;
  if (ioctl(InputDescriptor(), TIOCMGET, &status) != 0) return false;
  return (status & kHandshakeLines) == kHandshakeLines;
}

bool SerialDevice::AwaitHandshake() {
  for (int tick = 0; !LinesReady(); ++tick) {
    if (tick >= kHandshakeTicks) return false;
    SleepMs(kHandshakeTickMs);
  }
  return true;
}

void SerialDevice::NoteReceiveErrors() {
  if (!line_counters_) return;
  serial_icounter_struct counts{};
  if (ioctl(InputDescriptor(), TIOCGICOUNT, &counts) != 0) return;
  const long long errors = static_cast<long long>(counts.frame) + counts.overrun + counts.buf_overrun;
  if (errors != line_errors_) Buffer().NoteDeviceError();
  line_errors_ = errors;
}

void SerialDevice::Write(std::string_view bytes) {
  if (!Attached()) throw DoorFailure("serial device " + path_ + " written after it was closed");
  if (PeerGone() || bytes.empty()) return;
  if (modem_lines_ && !AwaitHandshake()) {
    throw DoorFailure("device time-out on " + path_ + ": CTS and DSR stayed off before sending");
  }
  std::function<bool()> lines_ready;
  if (modem_lines_) lines_ready = [this] { return LinesReady(); };
  try {
    SendAll(bytes, lines_ready);
  } catch (const DoorFailure&) {
    output_stuck_ = true;
    throw;
  }
}

bool SerialDevice::CarrierPresent() {
  if (!modem_lines_) return CarrierUntilHangUp();
  if (!Attached() || PeerGone()) return false;
  int status = 0;
  if (ioctl(InputDescriptor(), TIOCMGET, &status) != 0) {
    NotePeerGone();  // the device itself went away (a USB adapter pulled)
    return false;
  }
  return (status & TIOCM_CAR) != 0;
}

void SerialDevice::Close() {
  if (!Attached()) return;
  const int fd = InputDescriptor();
  if (modem_lines_) {
    int rts = TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &rts);  // DTR stays on: the modem keeps the call
  }
  // Output nobody will take would hold close() for the kernel's closing wait.
  if (output_stuck_ || PeerGone()) tcflush(fd, TCOFLUSH);
  Detach();
  ::close(fd);
}

}  // namespace pollwick
