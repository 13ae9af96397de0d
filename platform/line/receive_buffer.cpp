// The receive ring of the caller's line and its remembered error. The line
// appends what the kernel holds whenever the door asks how many are waiting.
#include "platform/line/receive_buffer.h"

#include "platform/base/fatal_error.h"

namespace pollwick {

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

}  // namespace pollwick
