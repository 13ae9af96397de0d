// The caller on a tty device: a real UART with modem lines, or a
// pseudo-terminal whose other side a BBS or a test holds. Raw 8N1, RTS and
// DTR raised at open, DTR left on at close.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/comm_channel.h"
#include "platform/receive_buffer.h"

namespace pollwick {

// COMn: the device named in POLLWICK_COMn when that is set and not empty,
// else /dev/ttyS<n-1>. A port outside 1-4 is a DoorFailure.
std::string CommDevicePath(int port);

// Handshake time-out: 21 ticks of the PC timer of about 55 ms, tested once per tick.
inline constexpr int kHandshakeTicks = 21;
inline constexpr int kHandshakeTickMs = 55;

enum class WriteOutcome {
  kSent,
  kPeerGone,     // EIO, EPIPE, hang-up: the carrier test ends the call
  kInterrupted,  // SIGHUP, SIGTERM or SIGINT arrived: the door ends at its next check
};

struct WriteWatch {
  std::string device;
  // Nothing accepted and nothing drained for this long means a stuck line.
  int stall_limit_ms;
  // For devices with modem lines: whether CTS and DSR are on. Off for longer
  // than the handshake time-out while output waits is a device time-out.
  std::function<bool()> lines_ready;
};

// Writes every byte to a non-blocking descriptor, waiting for room with poll.
// A stuck line or a handshake time-out is a DoorFailure naming the device.
WriteOutcome WriteAllBytes(int fd, std::string_view bytes, const WriteWatch& watch);

class SerialDevice final : public CommChannel {
 public:
  // Generous, because a tty's kernel queue takes a while to drain at low speeds;
  // progress is counted as the queue drains, not only as write() accepts bytes.
  static constexpr int kWriteStallMs = 30000;

  // Opens, programs and checks the device; any failure is a DoorFailure before
  // anything has been sent.
  SerialDevice(std::string path, std::int32_t speed, int write_stall_ms = kWriteStallMs);
  ~SerialDevice() override { Close(); }
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  int BytesWaiting() override;
  std::string Read(int n) override;
  void Write(std::string_view bytes) override;
  bool CarrierPresent() override;
  void Close() override;
  int WaitDescriptor() const override { return fd_; }

  // A real UART answers the modem-status query; a pseudo-terminal does not.
  bool HasModemLines() const { return modem_lines_; }

 private:
  void Fill();
  bool LinesReady();
  void WaitForHandshake();
  void NoteLineErrors();

  std::string path_;
  int fd_ = -1;
  int write_stall_ms_;
  bool modem_lines_ = false;
  bool peer_gone_ = false;
  bool output_stuck_ = false;
  bool line_counters_ = false;
  long long line_errors_ = 0;  // framing + overrun counts seen so far
  ReceiveBuffer buffer_;
};

}  // namespace pollwick
