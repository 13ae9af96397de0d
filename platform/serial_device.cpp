// A tty device as the caller's line. Raw 8N1 with CLOCAL, so reads never hang
// on the carrier: the door asks for carrier detect itself. HUPCL is cleared so
// closing leaves DTR on and the modem keeps the call for the BBS.
#include "platform/serial_device.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/fatal_error.h"
#include "platform/signals.h"

namespace pollwick {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kHandshakeLines = TIOCM_CTS | TIOCM_DSR;
constexpr auto kHandshakeTimeout = std::chrono::milliseconds(kHandshakeTicks * kHandshakeTickMs);
// Output waits for room in slices, so signals and the stall limit are noticed.
constexpr int kWriteSliceMs = 250;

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

// Bytes still queued for sending, or -1 where the device cannot tell.
int OutputQueue(int fd) {
  int queued = 0;
  return ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : -1;
}

std::string DurationText(int ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " seconds";
  return std::to_string(ms) + " ms";
}

}  // namespace

std::string CommDevicePath(int port) {
  if (port < 1 || port > 4) {
    throw DoorFailure("serial port COM" + std::to_string(port) + " does not exist (COM1 to COM4 are served)");
  }
  const std::string variable = "POLLWICK_COM" + std::to_string(port);
  const char* device = std::getenv(variable.c_str());
  if (device != nullptr && *device != '\0') return device;
  return "/dev/ttyS" + std::to_string(port - 1);
}

WriteOutcome WriteAllBytes(int fd, std::string_view bytes, const WriteWatch& watch) {
  const auto stall_limit = std::chrono::milliseconds(watch.stall_limit_ms);
  auto last_progress = SteadyClock::now();
  bool lines_off = false;
  SteadyClock::time_point lines_off_since;
  int queued = OutputQueue(fd);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + sent, bytes.size() - sent);
    if (put > 0) {
      sent += static_cast<std::size_t>(put);
      last_progress = SteadyClock::now();
      queued = OutputQueue(fd);
      continue;
    }
    if (put < 0 && errno == EINTR) {
      if (PendingSignal() != 0) return WriteOutcome::kInterrupted;
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return WriteOutcome::kPeerGone;

    pollfd room{fd, POLLOUT, 0};
    const int polled = poll(&room, 1, kWriteSliceMs);
    if (PendingSignal() != 0) return WriteOutcome::kInterrupted;
    if (polled > 0 && (room.revents & (POLLERR | POLLHUP | POLLNVAL))) return WriteOutcome::kPeerGone;

    const auto now = SteadyClock::now();
    // On a slow line the kernel queue drains long before it has room for more
    // (a tty wakes writers only when nearly empty): draining is progress too.
    const int now_queued = OutputQueue(fd);
    if (now_queued >= 0 && queued >= 0 && now_queued < queued) last_progress = now;
    queued = now_queued;
    if (watch.lines_ready) {
      if (watch.lines_ready()) {
        lines_off = false;
      } else if (!lines_off) {
        lines_off = true;
        lines_off_since = now;
      } else if (now - lines_off_since > kHandshakeTimeout) {
        throw DoorFailure("device time-out on " + watch.device + ": CTS or DSR went off while sending");
      }
    }
    if (now - last_progress >= stall_limit) {
      throw DoorFailure(watch.device + ": output stalled, nothing was sent for " + DurationText(watch.stall_limit_ms));
    }
  }
  return WriteOutcome::kSent;
}

SerialDevice::SerialDevice(std::string path, std::int32_t speed, int write_stall_ms)
    : path_(std::move(path)), write_stall_ms_(write_stall_ms), buffer_(path_) {
  const LineSpeed* line_speed = nullptr;
  for (const LineSpeed& candidate : kLineSpeeds) {
    if (candidate.bps == speed) line_speed = &candidate;
  }
  if (line_speed == nullptr) {
    throw DoorFailure("serial device " + path_ + ": speed " + std::to_string(speed) + " is not supported");
  }

  fd_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw DoorFailure("cannot open serial device " + path_ + ": " + SystemReason());
  auto fail = [this](const std::string& reason) {
    Close();
    throw DoorFailure(reason);
  };

  if (!isatty(fd_)) fail("serial device " + path_ + " is not a terminal device");
  termios mode{};
  if (tcgetattr(fd_, &mode) != 0) fail("cannot read the line settings of " + path_ + ": " + SystemReason());
  int status = 0;
  modem_lines_ = ioctl(fd_, TIOCMGET, &status) == 0 && !IsPseudoTerminal(fd_);

  cfmakeraw(&mode);                                // no echo, no line editing, no translation, 8 bits kept
  mode.c_iflag &= ~static_cast<tcflag_t>(IGNPAR);  // a byte with a framing error is still stored
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | HUPCL | CRTSCTS);
  mode.c_cflag |= CS8 | CREAD | CLOCAL;       // 8N1; carrier loss must not hang or hang up the line
  if (modem_lines_) mode.c_cflag |= CRTSCTS;  // the kernel holds each byte until CTS is on
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  cfsetispeed(&mode, line_speed->constant);
  cfsetospeed(&mode, line_speed->constant);
  if (tcsetattr(fd_, TCSANOW, &mode) != 0) {
    fail("cannot set " + path_ + " to " + std::to_string(speed) + ",N,8,1: " + SystemReason());
  }

  if (modem_lines_) {
    int raise = TIOCM_RTS | TIOCM_DTR;
    if (ioctl(fd_, TIOCMBIS, &raise) != 0) fail("cannot raise RTS and DTR on " + path_ + ": " + SystemReason());
    for (int tick = 0; !LinesReady(); ++tick) {
      if (tick >= kHandshakeTicks) fail("device time-out on " + path_ + ": CTS and DSR did not come on");
      SleepMs(kHandshakeTickMs);
    }
    serial_icounter_struct counts{};
    line_counters_ = ioctl(fd_, TIOCGICOUNT, &counts) == 0;
    if (line_counters_) line_errors_ = static_cast<long long>(counts.frame) + counts.overrun + counts.buf_overrun;
  }
  tcflush(fd_, TCIFLUSH);  // whatever arrived before the door started is not for it
}

bool SerialDevice::LinesReady() {
  int status = 0;
  if (ioctl(fd_, TIOCMGET, &status) != 0) return false;
  return (status & kHandshakeLines) == kHandshakeLines;
}

void SerialDevice::WaitForHandshake() {
  for (int tick = 0; !LinesReady(); ++tick) {
    if (tick >= kHandshakeTicks) {
      throw DoorFailure("device time-out on " + path_ + ": CTS and DSR stayed off before sending");
    }
    SleepMs(kHandshakeTickMs);
  }
}

void SerialDevice::NoteLineErrors() {
  serial_icounter_struct counts{};
  if (ioctl(fd_, TIOCGICOUNT, &counts) != 0) return;
  const long long errors = static_cast<long long>(counts.frame) + counts.overrun + counts.buf_overrun;
  if (errors != line_errors_) buffer_.NoteDeviceError();
  line_errors_ = errors;
}

void SerialDevice::Fill() {
  if (fd_ < 0 || peer_gone_) return;
  if (buffer_.FillFrom(fd_) == ReceiveBuffer::FillResult::kPeerGone) peer_gone_ = true;
  if (line_counters_) NoteLineErrors();
}

int SerialDevice::BytesWaiting() {
  Fill();
  return buffer_.Count();
}

std::string SerialDevice::Read(int n) { return buffer_.Take(n); }

void SerialDevice::Write(std::string_view bytes) {
  if (fd_ < 0) throw DoorFailure("serial device " + path_ + " written after it was closed");
  if (peer_gone_ || bytes.empty()) return;
  if (modem_lines_) WaitForHandshake();
  WriteWatch watch{path_, write_stall_ms_, nullptr};
  if (modem_lines_) watch.lines_ready = [this] { return LinesReady(); };
  WriteOutcome outcome = WriteOutcome::kSent;
  try {
    outcome = WriteAllBytes(fd_, bytes, watch);
  } catch (const DoorFailure&) {
    output_stuck_ = true;
    throw;
  }
  if (outcome == WriteOutcome::kPeerGone) peer_gone_ = true;
}

bool SerialDevice::CarrierPresent() {
  if (fd_ < 0 || peer_gone_) return false;
  if (modem_lines_) {
    int status = 0;
    if (ioctl(fd_, TIOCMGET, &status) != 0) {
      peer_gone_ = true;  // the device itself went away (a USB adapter pulled)
      return false;
    }
    return (status & TIOCM_CAR) != 0;
  }
  // No carrier line: the caller is there until the other side hangs up. A pty
  // whose master closed reports POLLHUP, and reads give EIO.
  pollfd line{fd_, POLLIN, 0};
  if (poll(&line, 1, 0) > 0) {
    if (line.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      peer_gone_ = true;
    } else if (line.revents & POLLIN) {
      Fill();
    }
  }
  return !peer_gone_;
}

void SerialDevice::Close() {
  if (fd_ < 0) return;
  if (modem_lines_) {
    int rts = TIOCM_RTS;
    ioctl(fd_, TIOCMBIC, &rts);  // DTR stays on: the modem keeps the call
  }
  // Output nobody will take would hold close() for the kernel's closing wait.
  if (output_stuck_ || peer_gone_) tcflush(fd_, TCOFLUSH);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace pollwick
