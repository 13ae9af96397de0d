// The caller on standard input and output. The descriptors are shared with the
// BBS that started the door, so their blocking mode is changed only for the
// length of one write, and a terminal's settings are put back at the end.
#include "platform/stdio_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/fatal_error.h"
#include "platform/serial_device.h"

namespace pollwick {

namespace {

bool SameDevice(int a, int b) {
  struct stat first {};
  struct stat second {};
  if (fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  return first.st_rdev == second.st_rdev;
}

// Switches a descriptor to non-blocking for one write and back again.
class NonBlockingScope {
 public:
  explicit NonBlockingScope(int fd) : fd_(fd), flags_(fcntl(fd, F_GETFL)) {
    switched_ = flags_ >= 0 && !(flags_ & O_NONBLOCK) && fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK) == 0;
  }
  ~NonBlockingScope() {
    if (switched_) fcntl(fd_, F_SETFL, flags_);
  }
  NonBlockingScope(const NonBlockingScope&) = delete;
  NonBlockingScope& operator=(const NonBlockingScope&) = delete;

 private:
  int fd_;
  int flags_;
  bool switched_ = false;
};

}  // namespace

StdioChannel::StdioChannel(int in_fd, int out_fd, int write_stall_ms)
    : in_fd_(in_fd), out_fd_(out_fd), write_stall_ms_(write_stall_ms), buffer_("standard input") {
  if (isatty(in_fd_)) {
    if (tcgetattr(in_fd_, &saved_in_) != 0) {
      throw DoorFailure(std::string("standard input: cannot read the terminal settings: ") + std::strerror(errno));
    }
    termios raw = saved_in_;
    cfmakeraw(&raw);  // no echo, no line editing, no signals from keys, no CR/LF translation either way
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(in_fd_, TCSANOW, &raw) != 0) {
      throw DoorFailure(std::string("standard input: cannot set the terminal raw: ") + std::strerror(errno));
    }
    in_raw_ = true;
  }
  // A separate terminal on standard output only needs its output translation off.
  if (isatty(out_fd_) && !(in_raw_ && SameDevice(in_fd_, out_fd_)) && tcgetattr(out_fd_, &saved_out_) == 0) {
    termios raw = saved_out_;
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    out_raw_ = tcsetattr(out_fd_, TCSANOW, &raw) == 0;
  }
}

void StdioChannel::Fill() {
  if (!open_ || peer_gone_) return;
  if (buffer_.FillFrom(in_fd_) == ReceiveBuffer::FillResult::kPeerGone) peer_gone_ = true;
}

int StdioChannel::BytesWaiting() {
  Fill();
  return buffer_.Count();
}

std::string StdioChannel::Read(int n) { return buffer_.Take(n); }

void StdioChannel::Write(std::string_view bytes) {
  if (!open_) throw DoorFailure("standard output written after the channel was closed");
  if (peer_gone_ || bytes.empty()) return;
  NonBlockingScope non_blocking(out_fd_);
  const WriteWatch watch{"standard output", write_stall_ms_, nullptr};
  if (WriteAllBytes(out_fd_, bytes, watch) == WriteOutcome::kPeerGone) peer_gone_ = true;
}

bool StdioChannel::CarrierPresent() {
  if (!open_ || peer_gone_) return false;
  // A pipe's write end reports POLLERR once its reader is gone; a terminal
  // reports POLLHUP on both sides after a hang-up.
  pollfd sides[2] = {{in_fd_, POLLIN, 0}, {out_fd_, 0, 0}};
  if (poll(sides, 2, 0) > 0) {
    if (sides[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      peer_gone_ = true;
    } else if (sides[0].revents & POLLIN) {
      Fill();  // end of file shows only as a read of 0 bytes
    }
    if (sides[1].revents & (POLLHUP | POLLERR | POLLNVAL)) peer_gone_ = true;
  }
  return !peer_gone_;
}

void StdioChannel::Close() {
  if (!open_) return;
  open_ = false;
  // TCSANOW: waiting for queued output to drain could hang on a stalled caller,
  // and the bytes already queued were translated (or not) when written.
  if (in_raw_) tcsetattr(in_fd_, TCSANOW, &saved_in_);
  if (out_raw_) tcsetattr(out_fd_, TCSANOW, &saved_out_);
}

}  // namespace pollwick
