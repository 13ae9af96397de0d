// The caller's bytes between their arrival and the door's next read: a ring of
// 2048 bytes, and the receive error (framing, overrun) that the next read
// reports instead of data. Bytes that find the ring full are dropped and the
// call goes on: a caller who pastes a page loses the rest of it, not the call.
#pragma once

#include <array>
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

 private:
  enum class PendingError { kNone, kDeviceError };

  std::string device_;
  std::array<char, kReceiveBufferSize> ring_{};
  int oldest_ = 0;
  int count_ = 0;
  PendingError pending_ = PendingError::kNone;
};

}  // namespace pollwick
