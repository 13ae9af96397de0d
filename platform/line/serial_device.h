// The caller on a tty device: a real UART with modem lines, or a
// pseudo-terminal whose other side a BBS or a test holds. Raw 8N1, RTS and
// DTR raised at open, DTR left on at close.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line/fd_channel.h"

namespace pollwick {

// COMn: the device named in POLLWICK_COMn when that is set and not empty,
// else /dev/ttyS<n-1>. A port outside 1-4 is a DoorFailure.
std::string CommDevicePath(int port);
// POLLWICK_COMn is set and not empty: the sysop named a line for port n.
bool CommDeviceNamed(int port);
// What opening the device would find, by stat and access only (a device is
// never opened for a look: that could raise DTR or take the line): the
// same DoorFailure as the open's for an unsupported speed, a device that is
// missing or refused, or one that is no character device; else a short
// description of it.
std::string CheckSerialDevice(const std::string& path, std::int32_t speed);

inline constexpr int kFirstCommPort = 1;
inline constexpr int kLastCommPort = 4;

class SerialDevice final : public FdChannel {
 public:
  // Generous, because a tty takes output a little at a time at low speeds;
  // every byte write() takes counts as progress.
  static constexpr int kWriteStallMs = 30000;

  // Opens, programs and checks the device; any failure is a DoorFailure before
  // anything has been sent.
  SerialDevice(std::string path, std::int32_t speed, int write_stall_ms = kWriteStallMs);
  ~SerialDevice() override { Close(); }
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  void Write(std::string_view bytes) override;
  bool CarrierPresent() override;
  void Close() override;

  // A real UART answers the modem-status query; a pseudo-terminal does not.
  bool HasModemLines() const { return modem_lines_; }

 private:
  bool LinesReady();
  // CTS and DSR on within the handshake time-out.
  bool AwaitHandshake();
  void NoteReceiveErrors() override;

  std::string path_;
  bool modem_lines_ = false;
  bool output_stuck_ = false;
  bool line_counters_ = false;
  long long line_errors_ = 0;  // framing + overrun counts seen so far
};

}  // namespace pollwick
