// The caller on standard input and output. The descriptors are shared with the
// BBS that started the door, so their blocking mode is changed only for the
// length of one write, and a terminal's settings are put back at the end.
#include "platform/line/stdio_channel.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/fatal_error.h"

namespace pollwick {

namespace {

bool SameDevice(int a, int b) {
  struct stat first {};
  struct stat second {};
  if (fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  return first.st_rdev == second.st_rdev;
}

}  // namespace

StdioChannel::StdioChannel(int in_fd, int out_fd, int write_stall_ms)
    : FdChannel("standard input", "standard output", write_stall_ms),
      in_fd_(in_fd),
      out_fd_(out_fd),
      saved_in_(std::make_unique<termios>()),
      saved_out_(std::make_unique<termios>()) {
  static_assert(kStandardInput == STDIN_FILENO && kStandardOutput == STDOUT_FILENO);
  if (isatty(in_fd_)) {
    if (tcgetattr(in_fd_, saved_in_.get()) != 0) {
      throw DoorFailure(std::string("standard input: cannot read the terminal settings: ") + std::strerror(errno));
    }
    termios raw = *saved_in_;
    cfmakeraw(&raw);  // no echo, no line editing, no signals from keys, no CR/LF translation either way
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(in_fd_, TCSANOW, &raw) != 0) {
      throw DoorFailure(std::string("standard input: cannot set the terminal raw: ") + std::strerror(errno));
    }
    in_raw_ = true;
  }
  // A separate terminal on standard output only needs its output translation off.
  if (isatty(out_fd_) && !(in_raw_ && SameDevice(in_fd_, out_fd_)) && tcgetattr(out_fd_, saved_out_.get()) == 0) {
    termios raw = *saved_out_;
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    out_raw_ = tcsetattr(out_fd_, TCSANOW, &raw) == 0;
  }
  Attach(in_fd_, out_fd_);
}

StdioChannel::~StdioChannel() { Close(); }

void StdioChannel::Write(std::string_view bytes) {
  if (!Attached()) throw DoorFailure("standard output written after the channel was closed");
  if (PeerGone() || bytes.empty()) return;
  SendAll(bytes);
}

bool StdioChannel::CarrierPresent() { return CarrierUntilHangUp(); }

void StdioChannel::Close() {
  if (!Attached()) return;
  Detach();
  // TCSANOW: waiting for queued output to drain could hang on a stalled caller,
  // and the bytes already queued were translated (or not) when written.
  if (in_raw_) tcsetattr(in_fd_, TCSANOW, saved_in_.get());
  if (out_raw_) tcsetattr(out_fd_, TCSANOW, saved_out_.get());
}

}  // namespace pollwick
