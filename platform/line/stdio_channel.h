// The caller on standard input and output, as Linux BBS packages run native
// doors. A terminal there is set raw for the run and restored at the end; the
// carrier is "the other side has not hung up".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/line/fd_channel.h"

struct termios;  // the saved settings stay in the channel's own source

namespace pollwick {

class StdioChannel final : public FdChannel {
 public:
  // Generous: a caller's client may pause output for a while (scroll lock).
  static constexpr int kWriteStallMs = 60000;
  static constexpr int kStandardInput = 0;
  static constexpr int kStandardOutput = 1;

  explicit StdioChannel(int in_fd = kStandardInput, int out_fd = kStandardOutput, int write_stall_ms = kWriteStallMs);
  ~StdioChannel() override;
  StdioChannel(const StdioChannel&) = delete;
  StdioChannel& operator=(const StdioChannel&) = delete;

  void Write(std::string_view bytes) override;
  bool CarrierPresent() override;
  // Restores the terminal settings; the descriptors stay open (they are the
  // process's standard input and output).
  void Close() override;

 private:
  int in_fd_;
  int out_fd_;
  bool in_raw_ = false;
  bool out_raw_ = false;  // standard output is a terminal of its own
  std::unique_ptr<termios> saved_in_;
  std::unique_ptr<termios> saved_out_;
};

}  // namespace pollwick
