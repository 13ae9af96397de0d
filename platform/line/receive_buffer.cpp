// The receive ring of the serial channel and its remembered error. Bytes are
// moved in from the kernel whenever the door asks how many are waiting.
#include "platform/line/receive_buffer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/fatal_error.h"

namespace pollwick {

namespace {
constexpr int kReadChunk = 4096;
// Bounds one fill when the far end sends faster than we take: 16 chunks are far
// more than the ring holds, and a flood must not keep one fill going.
constexpr int kMaxChunksPerFill = 16;
}  // namespace

void ReceiveBuffer::Append(std::string_view bytes) {
  for (char byte : bytes) {
    if (count_ == kReceiveBufferSize) return;
    ring_[static_cast<std::size_t>((oldest_ + count_) % kReceiveBufferSize)] = byte;
    ++count_;
  }
}

std::string ReceiveBuffer::Take(int n) {
  const PendingError error = pending_;
  pending_ = PendingError::kNone;
  if (error == PendingError::kDeviceError) {
    throw DoorFailure("device I/O error on " + device_ + ": framing or overrun error in received data");
  }
  std::string bytes;
  const int taken = n < count_ ? (n > 0 ? n : 0) : count_;
  bytes.reserve(static_cast<std::size_t>(taken));
  for (int i = 0; i < taken; ++i) {
    bytes += ring_[static_cast<std::size_t>(oldest_)];
    oldest_ = (oldest_ + 1) % kReceiveBufferSize;
  }
  count_ -= taken;
  if (count_ == 0) oldest_ = 0;
  return bytes;
}

ReceiveBuffer::FillResult ReceiveBuffer::FillFrom(int fd, const Incoming& incoming) {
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
        Append(incoming(bytes));
      } else {
        Append(bytes);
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

}  // namespace pollwick
