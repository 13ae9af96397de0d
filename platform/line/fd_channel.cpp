// The shared half of the descriptor channels. Output waits for room in short
// slices, so a signal, a stuck line, modem lines gone off and the door's time
// limit are all noticed while a long text is going out.
#include "platform/line/fd_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "platform/base/fatal_error.h"
#include "platform/os/signals.h"

namespace pollwick {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kHandshakeTimeout = std::chrono::milliseconds(kHandshakeTicks * kHandshakeTickMs);
// Output waits for room in slices, so signals and the stall limit are noticed.
constexpr int kWriteSliceMs = 250;
constexpr short kHangUpEvents = POLLHUP | POLLERR | POLLNVAL;
constexpr int kReadChunk = 4096;
// Bounds one fill when the far end sends faster than we take: 16 chunks are far
// more than the ring holds, and a flood must not keep one fill going.
constexpr int kMaxChunksPerFill = 16;

enum class WriteOutcome {
  kSent,
  kPeerGone,     // EIO, EPIPE, hang-up: the carrier test ends the call
  kInterrupted,  // SIGHUP, SIGTERM or SIGINT arrived: the door ends at its next check
  kGaveUp,       // the door asked to stop waiting (its time limit came)
};

struct WriteWatch {
  const std::string& device;
  int stall_limit_ms;
  // For devices with modem lines: whether CTS and DSR are on.
  const std::function<bool()>& lines_ready;
  // Asked at every wait for room; true drops the rest of the write.
  const std::function<bool()>& give_up;
  // A socket is sent to with MSG_DONTWAIT; anything else is written to.
  bool socket;
};

struct WriteResult {
  WriteOutcome outcome;
  std::size_t sent;
};

std::string DurationText(int ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " seconds";
  return std::to_string(ms) + " ms";
}

ssize_t Put(int fd, const char* data, std::size_t size, bool socket) {
  return socket ? send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL) : write(fd, data, size);
}

// The stall limit counts from the last byte the line took: a kernel queue that
// drains while write() takes nothing (a socket's peer acknowledging what it
// already had) is no progress of the caller's.
WriteResult WriteAllBytes(int fd, std::string_view bytes, const WriteWatch& watch) {
  const auto stall_limit = std::chrono::milliseconds(watch.stall_limit_ms);
  auto last_taken = SteadyClock::now();
  bool lines_off = false;
  SteadyClock::time_point lines_off_since;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t put = Put(fd, bytes.data() + sent, bytes.size() - sent, watch.socket);
    if (put > 0) {
      sent += static_cast<std::size_t>(put);
      last_taken = SteadyClock::now();
      continue;
    }
    if (put < 0 && errno == EINTR) {
      if (PendingSignal() != 0) return {WriteOutcome::kInterrupted, sent};
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return {WriteOutcome::kPeerGone, sent};

    if (watch.give_up && watch.give_up()) return {WriteOutcome::kGaveUp, sent};
    pollfd room{fd, POLLOUT, 0};
    const int polled = poll(&room, 1, kWriteSliceMs);
    if (PendingSignal() != 0) return {WriteOutcome::kInterrupted, sent};
    if (polled > 0 && (room.revents & kHangUpEvents)) return {WriteOutcome::kPeerGone, sent};

    const auto now = SteadyClock::now();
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
    if (now - last_taken >= stall_limit) {
      throw DoorFailure(watch.device + ": output stalled, nothing was sent for " + DurationText(watch.stall_limit_ms));
    }
  }
  return {WriteOutcome::kSent, sent};
}

}  // namespace

FillResult FillFromDescriptor(ReceiveBuffer& buffer, int fd, const IncomingFilter& incoming) {
  if (fd < 0) return FillResult::kPeerGone;
  char chunk[kReadChunk];
  for (int chunks = 0; chunks < kMaxChunksPerFill;) {
    // Asking poll first keeps the read from blocking on a descriptor that the
    // door shares with its parent and must leave in blocking mode.
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, 0);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return FillResult::kOpen;
    if (ready.revents & POLLNVAL) return FillResult::kPeerGone;
    if (!(ready.revents & (POLLIN | POLLHUP | POLLERR))) return FillResult::kOpen;
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) {
      const std::string_view bytes(chunk, static_cast<std::size_t>(got));
      if (incoming) {
        buffer.Append(incoming(bytes));
      } else {
        buffer.Append(bytes);
      }
      ++chunks;
      continue;
    }
    if (got == 0) return FillResult::kPeerGone;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return FillResult::kOpen;
    return FillResult::kPeerGone;
  }
  return FillResult::kOpen;
}

FdChannel::FdChannel(std::string input_name, std::string output_name, int write_stall_ms)
    : output_name_(std::move(output_name)), write_stall_ms_(write_stall_ms), buffer_(std::move(input_name)) {}

// While it lives, writes to a shared descriptor do not block: switched for
// this write alone, or kept for the run it is part of.
class FdChannel::NonBlockingWrites {
 public:
  explicit NonBlockingWrites(FdChannel& channel) : channel_(channel), in_run_(channel.runs_ > 0) {
    channel_.SwitchToNonBlocking();
  }
  ~NonBlockingWrites() {
    if (!in_run_) channel_.PutBackBlocking();
  }
  NonBlockingWrites(const NonBlockingWrites&) = delete;
  NonBlockingWrites& operator=(const NonBlockingWrites&) = delete;

 private:
  FdChannel& channel_;
  bool in_run_;
};

void FdChannel::Attach(int in_fd, int out_fd, Output output) {
  in_fd_ = in_fd;
  out_fd_ = out_fd;
  output_ = output;
}

void FdChannel::Detach() {
  PutBackBlocking();
  runs_ = 0;
  in_fd_ = -1;
  out_fd_ = -1;
}

// Asked once per write or run; a descriptor non-blocking already is left alone.
void FdChannel::SwitchToNonBlocking() {
  if (output_ != Output::kShared || out_fd_ < 0 || switch_asked_) return;
  switch_asked_ = true;
  const int flags = fcntl(out_fd_, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK) && fcntl(out_fd_, F_SETFL, flags | O_NONBLOCK) == 0) {
    blocking_flags_ = flags;
  }
}

void FdChannel::PutBackBlocking() {
  if (blocking_flags_ >= 0 && out_fd_ >= 0) fcntl(out_fd_, F_SETFL, blocking_flags_);
  blocking_flags_ = -1;
  switch_asked_ = false;
}

void FdChannel::BeginWriteRun() {
  if (Attached()) ++runs_;
}

void FdChannel::EndWriteRun() {
  if (runs_ > 0 && --runs_ == 0) PutBackBlocking();
}

void FdChannel::Fill() {
  if (!Attached() || peer_gone_) return;
  if (FillFromDescriptor(buffer_, in_fd_) == FillResult::kPeerGone) peer_gone_ = true;
  NoteReceiveErrors();
}

int FdChannel::BytesWaiting() {
  Fill();
  return buffer_.Count();
}

std::string FdChannel::Read(int n) { return buffer_.Take(n); }

std::size_t FdChannel::SendAll(std::string_view bytes, const std::function<bool()>& lines_ready) {
  const WriteWatch watch{output_name_, write_stall_ms_, lines_ready, give_up_, output_ == Output::kSocket};
  const NonBlockingWrites non_blocking(*this);
  const WriteResult result = WriteAllBytes(out_fd_, bytes, watch);
  if (result.outcome == WriteOutcome::kPeerGone) peer_gone_ = true;
  return result.sent;
}

std::size_t FdChannel::SendWhatFits(std::string_view bytes) {
  if (!Attached() || peer_gone_ || bytes.empty()) return 0;
  const NonBlockingWrites non_blocking(*this);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t put = Put(out_fd_, bytes.data() + sent, bytes.size() - sent, output_ == Output::kSocket);
    if (put > 0) {
      sent += static_cast<std::size_t>(put);
    } else if (put < 0 && errno == EINTR && PendingSignal() == 0) {
      continue;
    } else {
      if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) peer_gone_ = true;
      break;
    }
  }
  return sent;
}

// What the line does not take now is dropped.
bool FdChannel::WriteIfRoom(std::string_view bytes) {
  const std::string out = OutgoingForm(bytes);
  return SendWhatFits(out) == out.size();
}

bool FdChannel::CarrierUntilHangUp() {
  if (!Attached() || peer_gone_) return false;
  // A pty whose master closed, or a terminal after a hang-up, reports POLLHUP
  // (and reads give EIO); a pipe's write end reports POLLERR once its reader is
  // gone, so a separate output descriptor is asked too.
  pollfd sides[2] = {{in_fd_, POLLIN, 0}, {out_fd_, 0, 0}};
  const nfds_t count = out_fd_ == in_fd_ ? 1 : 2;
  if (poll(sides, count, 0) > 0) {
    if (sides[0].revents & kHangUpEvents) {
      peer_gone_ = true;
    } else if (sides[0].revents & POLLIN) {
      Fill();  // end of file shows only as a read of 0 bytes
    }
    if (count == 2 && (sides[1].revents & kHangUpEvents)) peer_gone_ = true;
  }
  return !peer_gone_;
}

}  // namespace pollwick
