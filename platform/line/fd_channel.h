// What the tty device, the socket and the standard streams share as the
// caller's line: a descriptor filling the receive buffer, the write that sends every byte under
// an output stall limit, and the carrier of a line without a carrier lead.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/line/comm_channel.h"
#include "platform/line/receive_buffer.h"

namespace pollwick {

// Handshake time-out: 21 ticks of the PC timer of about 55 ms, tested once per tick.
inline constexpr int kHandshakeTicks = 21;
inline constexpr int kHandshakeTickMs = 55;

enum class FillResult { kOpen, kPeerGone };
// A line that carries more than the caller's bytes (telnet) passes what
// arrives through this, which gives those bytes.
using IncomingFilter = std::function<std::string(std::string_view)>;
// Moves whatever the descriptor has ready into the buffer without blocking
// (the descriptor itself may be blocking). End of file, EIO and the like mean
// the other side has gone.
FillResult FillFromDescriptor(ReceiveBuffer& buffer, int fd, const IncomingFilter& incoming = {});

class FdChannel : public CommChannel {
 public:
  int BytesWaiting() override;
  std::string Read(int n) override;
  int WaitDescriptor() const override { return in_fd_; }
  void GiveUpSendingWhen(std::function<bool()> give_up) override { give_up_ = std::move(give_up); }
  bool WriteIfRoom(std::string_view bytes) override;
  void BeginWriteRun() override;
  void EndWriteRun() override;

 protected:
  // How writes keep from blocking on the output descriptor.
  enum class Output {
    kShared,       // a descriptor of the BBS's, maybe blocking: switched for each write or run, then put back
    kNonBlocking,  // opened non-blocking by the door itself: never switched
    kSocket,       // a socket: each send says MSG_DONTWAIT, the descriptor is never switched
  };
  // The names stand in the error reports; nothing taken by the line for
  // write_stall_ms while a write waits means a stuck line.
  FdChannel(std::string input_name, std::string output_name, int write_stall_ms);

  // The descriptors in use (one for both on a tty device), until Detach,
  // which puts back a blocking mode the door switched.
  void Attach(int in_fd, int out_fd, Output output = Output::kShared);
  void Detach();
  bool Attached() const { return in_fd_ >= 0; }
  int InputDescriptor() const { return in_fd_; }
  int OutputDescriptor() const { return out_fd_; }

  bool PeerGone() const { return peer_gone_; }
  void NotePeerGone() { peer_gone_ = true; }
  ReceiveBuffer& Buffer() { return buffer_; }

  // Moves what the input descriptor has ready into the receive buffer; a line
  // that carries more than the caller's bytes takes its own part out here.
  virtual void Fill();
  // After each fill: a line that counts its framing and overrun errors notes
  // the new ones in the buffer.
  virtual void NoteReceiveErrors() {}

  // Writes every byte to the output descriptor (non-blocking for the length of
  // the call or its run), waiting for room with poll. A hang-up is noted; a stuck line, or
  // lines_ready false for longer than the handshake time-out, is a DoorFailure.
  // Answers how many bytes went out: fewer after a hang-up, a signal, or when
  // the give-up test said so while waiting.
  std::size_t SendAll(std::string_view bytes, const std::function<bool()>& lines_ready = {});
  // What the output descriptor takes at once, without waiting for room.
  std::size_t SendWhatFits(std::string_view bytes);

  // The bytes as the line carries them (telnet doubles its command byte).
  virtual std::string OutgoingForm(std::string_view bytes) const { return std::string(bytes); }

  // No carrier lead: the caller is there until the other side hangs up.
  bool CarrierUntilHangUp();

 private:
  // For a shared descriptor: the switch to non-blocking and the way back.
  class NonBlockingWrites;
  void SwitchToNonBlocking();
  void PutBackBlocking();

  std::string output_name_;
  int write_stall_ms_;
  int in_fd_ = -1;
  int out_fd_ = -1;
  Output output_ = Output::kShared;
  int runs_ = 0;               // write runs begun and not ended
  bool switch_asked_ = false;  // the mode was looked at for this write or run
  int blocking_flags_ = -1;    // the flags to put back, while switched

  bool peer_gone_ = false;
  std::function<bool()> give_up_;
  ReceiveBuffer buffer_;
};

}  // namespace pollwick
