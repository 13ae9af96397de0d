// The serial channel to the caller: received bytes wait in a 2048-byte buffer
// until the door asks for them; sending is complete when Write returns.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pollwick {

// What a descriptor that a drop file names as the caller's socket is to the door.
enum class HandedSocket {
  kCallerConnection,  // a connected stream socket of this process, with a peer
  kListening,         // a socket waiting for connections: no caller is on it
  kOther,             // anything else (closed, no socket, not connected, standard error)
};

class CommChannel {
 public:
  virtual ~CommChannel() = default;
  // Moves whatever the system has received into the receive buffer and answers
  // how many bytes wait there. Never blocks.
  virtual int BytesWaiting() = 0;
  // Takes up to n waiting bytes, oldest first. A pending receive error
  // (framing or overrun) is reported instead, as a DoorFailure.
  virtual std::string Read(int n) = 0;
  // Sends every byte before returning; a device that does not take them within
  // the handshake time-out is a DoorFailure.
  virtual void Write(std::string_view bytes) = 0;
  // While a Write waits for room, give_up is asked between the waits; when it
  // answers true the rest of that write is dropped and Write returns.
  virtual void GiveUpSendingWhen(std::function<bool()> give_up) = 0;
  // Sends what the line takes at once and drops the rest: for the last bytes
  // of a call, which must not hold up its end. Nothing once the other side
  // has gone. True when every byte went out.
  virtual bool WriteIfRoom(std::string_view bytes) = 0;
  // Data carrier detect on a real port; "the other side is still there" on a
  // pseudo-terminal, pipe or socket.
  virtual bool CarrierPresent() = 0;
  // Leaves DTR on and RTS off. Safe to call more than once.
  virtual void Close() = 0;
  // Descriptor to wait on for received bytes, or -1.
  virtual int WaitDescriptor() const = 0;
  // Several writes in a row with no wait between them (the pieces of one
  // screen): a line shared with the BBS in blocking mode is switched to
  // non-blocking once for all of them instead of for each, and back at
  // EndWriteRun (at the latest at Close). Runs may nest.
  virtual void BeginWriteRun() {}
  virtual void EndWriteRun() {}
};

}  // namespace pollwick
