// The caller on a TCP connection: a socket the BBS hands over (its number in
// the drop file), which speaks telnet, or a connection the door opens to a
// port the BBS listens on, which carries the caller's bytes raw. The carrier
// is "the other side has not closed"; buffer and stall limit as on a tty.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/line/fd_channel.h"
#include "platform/line/telnet_filter.h"

namespace pollwick {

// The prefix of a POLLWICK_COMn value that names an address to connect to.
inline constexpr std::string_view kTcpPrefix = "tcp:";

// Standard error is the sysop's, even when a service manager made it a socket.
HandedSocket ExamineHandedSocket(int fd);
// The first address "tcp:HOST:PORT" resolves to, as "ADDRESS port PORT",
// without connecting; the same DoorFailure as Connect's for a malformed
// value or a name that does not resolve.
std::string ResolveTcpAddress(const std::string& address);

class SocketChannel final : public FdChannel {
 public:
  static constexpr int kWriteStallMs = 30000;
  // Connecting to an address that neither answers nor refuses.
  static constexpr int kConnectTimeoutMs = 10000;

  enum class Form { kRaw, kTelnet };
  // Whether Close closes the socket (one the door connected) or leaves it open
  // for the BBS that handed it over.
  enum class AtClose { kLeaveOpen, kCloseSocket };

  // The BBS's socket: used with the telnet layer and left open at the end,
  // like a modem line left with DTR on.
  static std::unique_ptr<SocketChannel> Inherited(int fd, int write_stall_ms = kWriteStallMs);
  // Connects to "tcp:HOST:PORT" (HOST a name, an IPv4 address or an IPv6
  // address in brackets); a refused or unreachable address is a DoorFailure
  // naming it.
  static std::unique_ptr<SocketChannel> Connect(const std::string& address, int write_stall_ms = kWriteStallMs);

  SocketChannel(int fd, std::string name, Form form, AtClose at_close, int write_stall_ms);
  ~SocketChannel() override { Close(); }
  SocketChannel(const SocketChannel&) = delete;
  SocketChannel& operator=(const SocketChannel&) = delete;

  void Write(std::string_view bytes) override;
  bool WriteIfRoom(std::string_view bytes) override;
  bool CarrierPresent() override { return CarrierUntilHangUp(); }
  void Close() override;

 private:
  void Fill() override;
  std::string OutgoingForm(std::string_view bytes) const override;
  // The telnet stream as it must go out next: answers still owed, then data.
  std::string StreamOut(std::string_view data);
  // What a cut write left of the command it was in goes out before anything
  // else, so the other side never reads data as part of a command.
  void KeepCommandWhole(const std::string& out, std::size_t sent);
  void SendOwedWithoutWaiting();

  std::string name_;
  AtClose at_close_;
  std::optional<TelnetFilter> telnet_;
  // Telnet bytes the line has not taken yet, whole commands at its end.
  std::string owed_;
};

}  // namespace pollwick
