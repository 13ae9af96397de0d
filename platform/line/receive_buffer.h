// The caller's bytes between their arrival and the door's next read: a ring of
// 2048 bytes, and the receive error (framing, overrun) that the next read
// reports instead of data. Bytes that find the ring full are dropped and the
// call goes on: a caller who pastes a page loses the rest of it, not the call.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace pollwick {

// The door reads everything waiting whenever it wants keys; more than this
// arriving meanwhile is more than anyone types, and the rest is dropped.
inline constexpr int kReceiveBufferSize = 2048;

class ReceiveBuffer {
 public:
  // `device` names the line in the error reports.
  explicit ReceiveBuffer(std::string device) : device_(std::move(device)) {}

  int Count() const { return count_; }
  // Appends what fits; the rest is dropped.
  void Append(std::string_view bytes);
  // A framing or overrun error seen on the line; the bytes are still kept.
  void NoteDeviceError() { pending_ = PendingError::kDeviceError; }
  // Takes up to n bytes, oldest first. A remembered device error is reported
  // (and forgotten) instead, as a DoorFailure naming the device.
  std::string Take(int n);

  enum class FillResult { kOpen, kPeerGone };
  // Moves whatever the descriptor has ready into the buffer without blocking
  // (the descriptor itself may be blocking). End of file, EIO and the like mean
  // the other side has gone. A line that carries more than the caller's bytes
  // (telnet) passes what arrives through `incoming`, which gives those bytes.
  using Incoming = std::function<std::string(std::string_view)>;
  FillResult FillFrom(int fd, const Incoming& incoming = {});

 private:
  enum class PendingError { kNone, kDeviceError };

  std::string device_;
  std::array<char, kReceiveBufferSize> ring_{};
  int oldest_ = 0;
  int count_ = 0;
  PendingError pending_ = PendingError::kNone;
};

}  // namespace pollwick
