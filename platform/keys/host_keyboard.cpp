// Standard input as the sysop's keyboard: read raw, without blocking, and
// decoded into PC keys. The terminal's own settings come back on every way
// out, and a terminal that has gone away simply leaves the door without a
// local keyboard.
#include "platform/keys/host_keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/os/monotonic_clock.h"

namespace pollwick {
namespace {

// One read takes what a fast typist or a paste leaves in a moment.
constexpr std::size_t kReadChunk = 256;
// Bounds one drain, so a stream of input cannot keep the door from its poll.
constexpr int kMaxReadsPerDrain = 16;

}  // namespace

HostKeyboard::HostKeyboard(int fd) : fd_(fd), active_(isatty(fd) == 1), saved_(std::make_unique<termios>()) {}

HostKeyboard::~HostKeyboard() { Restore(); }

// Reads are poll-based rather than O_NONBLOCK: that flag belongs to the open
// file, which standard input usually shares with standard output, and would
// make the screen's writes fail half-way.
void HostKeyboard::EnterRawMode() {
  if (tcgetattr(fd_, saved_.get()) != 0) {
    active_ = false;
    return;
  }
  termios raw = *saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT);  // a break sends no SIGINT
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL);   // Enter arrives as CR, Ctrl-J as LF
  raw.c_iflag &= ~static_cast<tcflag_t>(INPCK);   // no parity checking
  raw.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);  // keep the 8th bit (UTF-8)
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON);    // Ctrl-S and Ctrl-Q are keys
  raw.c_cflag |= CS8;                             // 8-bit characters
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO);    // the door draws what is typed
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);  // byte by byte, no line editing
  raw.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);  // Ctrl-V and Ctrl-O are keys
  raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);    // Ctrl-C and Ctrl-Z are keys
  // Output processing (OPOST) stays as it was: the renderer places every cell
  // itself, and a message on standard error still ends its lines properly.
  raw.c_cc[VMIN] = 0;   // a read returns what is there...
  raw.c_cc[VTIME] = 0;  // ...at once
  // TCSANOW keeps what the sysop typed before the door started.
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) {
    active_ = false;
    return;
  }
  raw_ = true;
}

void HostKeyboard::Drain() {
  if (!active_) return;
  if (!raw_) {
    EnterRawMode();
    if (!active_) return;
  }
  char buffer[kReadChunk];
  for (int reads = 0; reads < kMaxReadsPerDrain; ++reads) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) break;
    if ((p.revents & POLLIN) == 0) {
      TerminalGone();
      return;
    }
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), MonotonicMs());
      if (static_cast<std::size_t>(n) < sizeof buffer) break;
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // Readable yet nothing to read (0 bytes), or EIO: the terminal is gone.
    TerminalGone();
    return;
  }
}

bool HostKeyboard::KeyWaiting() {
  Drain();
  return decoder_.KeyReady(MonotonicMs());
}

std::string HostKeyboard::ReadKey() {
  Drain();
  return decoder_.Take(MonotonicMs()).value_or(std::string{});
}

int HostKeyboard::EscapeWaitMs() const {
  const std::int64_t ms = decoder_.MsUntilTimeout(MonotonicMs());
  return static_cast<int>(std::min<std::int64_t>(ms, KeyDecoder::kEscapeWaitMs));
}

void HostKeyboard::Restore() {
  if (!raw_) return;
  raw_ = false;
  // TCSAFLUSH: keys the door never read must not reach the shell as a command.
  tcsetattr(fd_, TCSAFLUSH, saved_.get());
}

void HostKeyboard::Disable() {
  Restore();
  active_ = false;
  decoder_ = KeyDecoder{};
}

// Hung up, or gone with an I/O error: no more local keys, none of this an
// error of the door's. Keys decoded before still count.
void HostKeyboard::TerminalGone() {
  Restore();
  active_ = false;
}

}  // namespace pollwick
