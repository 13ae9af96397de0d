// The machine the door runs on: the console model drawn on standard output, the
// keyboard on standard input, local time, and the wait that blocks in poll() on
// every input source at once so a door at a prompt costs next to no processor.
#include "platform/linux_platform.h"

#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/files/files.h"
#include "platform/files/platform_file.h"
#include "platform/line/serial_device.h"
#include "platform/line/socket_channel.h"
#include "platform/line/stdio_channel.h"
#include "platform/line_check.h"
#include "platform/os/clock_scale.h"
#include "platform/os/monotonic_clock.h"
#include "platform/os/signals.h"
#include "platform/os/sysop_channel.h"

namespace pollwick {

namespace {

// All limits count whole seconds, so a quarter of a second between polls is
// never noticed, and a key still wakes the wait at once.
constexpr int kWaitSliceMs = 250;
constexpr const char* kStdioDevice = "stdio";

constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

std::string LocalTimeText(const char* format) {
  const time_t now = ScaledTime();
  tm local{};
  localtime_r(&now, &local);
  char text[32];
  const std::size_t length = strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

}  // namespace

std::string LinuxClock::TimeOfDay() { return LocalTimeText("%H:%M:%S"); }

std::string LinuxClock::Date() { return LocalTimeText("%m-%d-%Y"); }

std::string LinuxClock::Timestamp() {
  // strftime writes the offset as +HHMM; ISO 8601's extended form has a colon.
  const std::string text = LocalTimeText("%Y-%m-%dT%H:%M:%S%z");
  const std::size_t minutes = text.size() - 2;
  return text.substr(0, minutes) + ":" + text.substr(minutes);
}

void LinuxClock::PauseSeconds(int seconds) {
  if (seconds <= 0) return;
  ForgetFoundPaths();  // other nodes go on meanwhile
  const long ms = seconds * 1000L / ClockScale();
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  // An ending signal cuts the pause short; the door ends at its next check.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    if (pollwick::PendingSignal() != 0) return;
  }
}

std::int64_t LinuxClock::SteadyMs() { return ScaledMonotonicMs(); }

std::int64_t LinuxClock::KeyTimingMs() { return MonotonicMs(); }

namespace {

// Standard error on the terminal the sysop's screen is drawn on.
bool StandardErrorOnScreen() {
  struct stat out {};
  struct stat err {};
  return isatty(STDOUT_FILENO) && fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
         S_ISCHR(err.st_mode) && out.st_rdev == err.st_rdev;
}

}  // namespace

LinuxPlatform::LinuxPlatform() : screen_(STDOUT_FILENO), keyboard_(STDIN_FILENO) {
  // Known before any line is opened, so that a fault found on the way never
  // puts the sysop's line on a caller's.
  for (int port = kFirstCommPort; port <= kLastCommPort; ++port) {
    const std::string device = CommDevicePath(port);
    if (CommDeviceNamed(port) && device != kStdioDevice && !device.starts_with(kTcpPrefix)) MarkCallerDevice(device);
  }
  if (screen_.Active() && StandardErrorOnScreen()) SetSysopLines(SysopLines::kHeld);
}

LinuxPlatform::~LinuxPlatform() { RestoreTerminal(); }

std::unique_ptr<CommChannel> LinuxPlatform::OpenComm(int port, std::int32_t speed) {
  const std::string device = CommDevicePath(port);
  if (device == kStdioDevice) {
    // Standard input and output belong to the caller now; the local console
    // is kept as a model only.
    KeepOffStandardIo();
    auto channel = std::make_unique<StdioChannel>();
    StartWatch(port);
    return channel;
  }
  std::unique_ptr<CommChannel> channel;
  if (device.starts_with(kTcpPrefix)) {
    channel = SocketChannel::Connect(device);
  } else {
    channel = std::make_unique<SerialDevice>(device, speed);
  }
  MarkCallerDescriptor(channel->WaitDescriptor());
  StartWatch(port);
  return channel;
}

HandedSocket LinuxPlatform::ExamineHandedSocket(int fd) { return pollwick::ExamineHandedSocket(fd); }

std::unique_ptr<CommChannel> LinuxPlatform::OpenSocket(int fd) {
  if (pollwick::ExamineHandedSocket(fd) != HandedSocket::kCallerConnection) return nullptr;
  if (fd == STDIN_FILENO || fd == STDOUT_FILENO) {
    // The caller's socket is a standard stream: no local screen or keyboard there.
    KeepOffStandardIo();
  }
  auto channel = SocketChannel::Inherited(fd);
  MarkCallerDescriptor(fd);
  StartWatch(1);
  return channel;
}

void LinuxPlatform::StartWatch(int port) {
  const std::string dir = WatchDirectory();
  if (dir.empty() || screen_.Active() || watch_ != nullptr) return;
  if (const std::optional<std::string> distrust = WatchDirectoryDistrust(dir)) {
    NoteForSysop(WatchDistrustNote(dir, *distrust));
    return;
  }
  watch_ = std::make_unique<WatchServer>(dir, node_ >= 0 ? node_ : port);
  keys_.Watch(watch_.get());
}

void LinuxPlatform::Flush() {
  if (TakeResizeNotice()) screen_.Resized();
  screen_.Flush(console_);
  if (watch_ != nullptr) watch_->Publish(console_, MonotonicMs());
}

int LinuxPlatform::PendingSignal() { return pollwick::PendingSignal(); }

bool LinuxPlatform::CallerOnStandardIo() { return AnyCallerOnStandardIo(); }

bool LinuxPlatform::CallerLineNamed() { return AnyCallerLineNamed(); }

void LinuxPlatform::KeepOffStandardIo() {
  screen_.Disable();
  keyboard_.Disable();
  // Standard input and output are the caller's now.
  MarkCallerDescriptor(STDIN_FILENO);
  MarkCallerDescriptor(STDOUT_FILENO);
  ReleaseSysopLines();
}

namespace {

enum Source { kKeyboard, kComm, kWake, kWatch, kSourceCount };

// The wait is cut short for a lone Escape the keyboard holds and for the most
// the caller of the wait allows.
int WaitMs(int escape_ms, int most_ms) {
  int timeout_ms = kWaitSliceMs;
  if (escape_ms >= 0 && escape_ms < timeout_ms) timeout_ms = escape_ms;
  if (most_ms >= 0 && most_ms < timeout_ms) timeout_ms = most_ms;
  return timeout_ms;
}

}  // namespace

bool LinuxPlatform::WaitForFileLock(const PlatformFile& file, int most_ms) {
  Flush();
  if (pollwick::PendingSignal() != 0) return false;
  return file.LockExclusiveWithin(most_ms);
}

void LinuxPlatform::WaitForInput(CommChannel* comm, int most_ms) {
  Flush();
  ForgetFoundPaths();  // other nodes go on meanwhile
  const int wake = SignalWakeDescriptor();
  if (pollwick::PendingSignal() != 0) {
    DrainSignalWake();
    return;
  }
  // Input already taken in from the kernel waits where poll() cannot see it.
  if (keys_.KeyWaiting() || (comm != nullptr && comm->BytesWaiting() > 0)) return;
  const int timeout_ms = WaitMs(keyboard_.EscapeWaitMs(), most_ms);

  pollfd sources[kSourceCount] = {
      {keyboard_.Descriptor(), POLLIN, 0},
      {comm != nullptr ? comm->WaitDescriptor() : -1, POLLIN, 0},
      {wake, POLLIN, 0},
      {watch_ != nullptr ? watch_->WaitDescriptor() : -1, POLLIN, 0},
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int ready = poll(sources, kSourceCount, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready < 0 && errno != EINTR) return;
    if (ready == 0) return;
    if (pollwick::PendingSignal() != 0 || (ready > 0 && sources[kWake].revents != 0)) {
      DrainSignalWake();
      if (pollwick::PendingSignal() != 0) return;
      // The terminal changed its size: redrawn at once, and the wait goes on.
      Flush();
    }
    if (ready > 0 && TakeReadySource(sources, comm) == WaitStep::kDone) return;
    if (std::chrono::steady_clock::now() >= deadline) return;
  }
}

LinuxPlatform::WaitStep LinuxPlatform::TakeReadySource(pollfd* sources, CommChannel* comm) {
  if (sources[kKeyboard].revents & POLLIN) return WaitStep::kDone;
  if (sources[kKeyboard].revents & kGone) {
    // The sysop's terminal hung up. Reading notices that and drops the
    // local keyboard (keys decoded before stay); it must not be polled again.
    keyboard_.KeyWaiting();
    if (keyboard_.Descriptor() >= 0) keyboard_.Disable();
    return WaitStep::kDone;
  }
  if (sources[kComm].revents & POLLIN) return WaitStep::kDone;
  // A watcher came, went or sent a key: taken in now, and the flush of
  // the next wait gives a new watcher its first frame.
  if (sources[kWatch].revents != 0) {
    watch_->Service();
    return WaitStep::kDone;
  }
  if (sources[kComm].revents & kGone) {
    // The caller hung up: the carrier test right after this wait ends the
    // call. A line that reports hang-up while its carrier test still
    // passes is left out of the rest of this wait, so it cannot spin.
    if (!comm->CarrierPresent()) return WaitStep::kDone;
    sources[kComm].fd = -1;
  }
  return WaitStep::kGoOn;
}

void LinuxPlatform::RestoreTerminal() {
  if (watch_ != nullptr) watch_->Close();
  screen_.Restore();
  keyboard_.Restore();
  ReleaseSysopLines();
}

}  // namespace pollwick
