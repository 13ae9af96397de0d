// The caller on standard input and output, as Linux BBS packages run native
// doors. A terminal there is set raw for the run and restored at the end; the
// carrier is "the other side has not hung up".
#pragma once

#include <termios.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/comm_channel.h"
#include "platform/receive_buffer.h"

namespace pollwick {

class StdioChannel final : public CommChannel {
 public:
  // Generous: a caller's client may pause output for a while (scroll lock).
  static constexpr int kWriteStallMs = 60000;

  explicit StdioChannel(int in_fd = STDIN_FILENO, int out_fd = STDOUT_FILENO, int write_stall_ms = kWriteStallMs);
  ~StdioChannel() override { Close(); }
  StdioChannel(const StdioChannel&) = delete;
  StdioChannel& operator=(const StdioChannel&) = delete;

  int BytesWaiting() override;
  std::string Read(int n) override;
  void Write(std::string_view bytes) override;
  bool CarrierPresent() override;
  // Restores the terminal settings; the descriptors stay open (they are the
  // process's standard input and output).
  void Close() override;
  int WaitDescriptor() const override { return open_ ? in_fd_ : -1; }

 private:
  void Fill();

  int in_fd_;
  int out_fd_;
  int write_stall_ms_;
  bool open_ = true;
  bool peer_gone_ = false;
  bool in_raw_ = false;
  bool out_raw_ = false;  // standard output is a terminal of its own
  termios saved_in_{};
  termios saved_out_{};
  ReceiveBuffer buffer_;
};

}  // namespace pollwick
