// Sockets as the caller's line. The descriptor a BBS hands over is shared
// with it, so reads ask first and never block, and writes switch it to
// non-blocking only for their own length, as on standard input and output.
#include "platform/line/socket_channel.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/base/fatal_error.h"

namespace pollwick {

namespace {

// The most answers a caller who does not read may be owed.
constexpr std::size_t kMostOwedBytes = 4096;

// Keystrokes and their echo go out at once instead of waiting for an
// acknowledgement of the previous small packet.
void SendWithoutDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

struct HostAndPort {
  std::string host;
  std::string port;
};

std::optional<HostAndPort> SplitAddress(std::string_view address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == address.size()) return std::nullopt;
  std::string host(address.substr(0, colon));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) return std::nullopt;
  return HostAndPort{host, std::string(address.substr(colon + 1))};
}

// 0 when connected within the time-out, else the errno of the failure.
int ConnectWithin(int fd, const addrinfo& target, int timeout_ms) {
  if (connect(fd, target.ai_addr, target.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  pollfd done{fd, POLLOUT, 0};
  int polled;
  do {
    polled = poll(&done, 1, timeout_ms);
  } while (polled < 0 && errno == EINTR);
  if (polled == 0) return ETIMEDOUT;
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

}  // namespace

HandedSocket ExamineHandedSocket(int fd) {
  if (fd < 0 || fd == STDERR_FILENO) return HandedSocket::kOther;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return HandedSocket::kOther;
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return HandedSocket::kOther;
  int listening = 0;
  length = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0) {
    return HandedSocket::kListening;
  }
  sockaddr_storage peer{};
  length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return HandedSocket::kOther;
  return HandedSocket::kCallerConnection;
}

std::unique_ptr<SocketChannel> SocketChannel::Inherited(int fd, int write_stall_ms) {
  return std::make_unique<SocketChannel>(fd, "socket " + std::to_string(fd), Form::kTelnet, AtClose::kLeaveOpen,
                                         write_stall_ms);
}

namespace {

struct AddressList {
  addrinfo* first = nullptr;
  AddressList() = default;
  AddressList(const AddressList&) = delete;
  AddressList& operator=(const AddressList&) = delete;
  ~AddressList() {
    if (first != nullptr) freeaddrinfo(first);
  }
};

// The addresses "tcp:HOST:PORT" stands for; a malformed value or a name that
// does not resolve is a DoorFailure naming it.
void Resolve(const std::string& address, AddressList& found) {
  std::string_view rest(address);
  if (rest.substr(0, kTcpPrefix.size()) == kTcpPrefix) rest.remove_prefix(kTcpPrefix.size());
  const std::optional<HostAndPort> parts = SplitAddress(rest);
  if (!parts) throw DoorFailure("caller's line " + address + ": malformed (expected tcp:HOST:PORT)");

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  const int lookup = getaddrinfo(parts->host.c_str(), parts->port.c_str(), &hints, &found.first);
  if (lookup != 0) throw DoorFailure("cannot connect to " + address + ": " + gai_strerror(lookup));
}

}  // namespace

std::string ResolveTcpAddress(const std::string& address) {
  AddressList found;
  Resolve(address, found);
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  if (getnameinfo(found.first->ai_addr, found.first->ai_addrlen, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return address;
  }
  return std::string(host) + " port " + port;
}

std::unique_ptr<SocketChannel> SocketChannel::Connect(const std::string& address, int write_stall_ms) {
  AddressList list;
  Resolve(address, list);
  addrinfo* found = list.first;

  int error = 0;
  int fd = -1;
  for (const addrinfo* target = found; target != nullptr; target = target->ai_next) {
    fd = socket(target->ai_family, target->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, target->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    error = ConnectWithin(fd, *target, kConnectTimeoutMs);
    if (error == 0) break;
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) throw DoorFailure("cannot connect to " + address + ": " + std::strerror(error));
  // Reads ask first and sends say MSG_DONTWAIT, so the socket can be as the
  // other lines are: blocking.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  SendWithoutDelay(fd);
  return std::make_unique<SocketChannel>(fd, address, Form::kRaw, AtClose::kCloseSocket, write_stall_ms);
}

SocketChannel::SocketChannel(int fd, std::string name, Form form, AtClose at_close, int write_stall_ms)
    : FdChannel(name, name, write_stall_ms), name_(std::move(name)), at_close_(at_close) {
  if (form == Form::kTelnet) telnet_.emplace();
  Attach(fd, fd, Output::kSocket);
}

void SocketChannel::Fill() {
  if (!telnet_) {
    FdChannel::Fill();
    return;
  }
  if (!Attached() || PeerGone()) return;
  const auto incoming = [this](std::string_view bytes) { return telnet_->Incoming(bytes); };
  if (FillFromDescriptor(Buffer(), InputDescriptor(), incoming) == FillResult::kPeerGone) NotePeerGone();
  // Answers never wait for room: a caller who floods requests and reads slowly
  // must not hold the door in its check for keys, nor fill its memory with
  // answers (every refusal a call can owe fits well within the bound).
  const std::string replies = telnet_->TakeReplies();
  if (owed_.size() < kMostOwedBytes) owed_ += replies;
  SendOwedWithoutWaiting();
}

std::string SocketChannel::StreamOut(std::string_view data) {
  std::string out;
  out.swap(owed_);
  out += OutgoingForm(data);
  return out;
}

void SocketChannel::SendOwedWithoutWaiting() {
  if (owed_.empty() || PeerGone()) return;
  owed_.erase(0, SendWhatFits(owed_));
}

void SocketChannel::KeepCommandWhole(const std::string& out, std::size_t sent) {
  if (!telnet_ || PeerGone() || sent >= out.size()) return;
  const std::size_t end = TelnetFilter::CommandEnd(out, sent);
  owed_ = out.substr(sent, end - sent) + owed_;
  SendOwedWithoutWaiting();
}

std::string SocketChannel::OutgoingForm(std::string_view bytes) const {
  return telnet_ ? TelnetFilter::Outgoing(bytes) : std::string(bytes);
}

void SocketChannel::Write(std::string_view bytes) {
  if (!Attached()) throw DoorFailure(name_ + " written after it was closed");
  if (PeerGone() || (bytes.empty() && owed_.empty())) return;
  const std::string out = StreamOut(bytes);
  KeepCommandWhole(out, SendAll(out));
}

bool SocketChannel::WriteIfRoom(std::string_view bytes) {
  if (!Attached() || PeerGone()) return false;
  const std::string out = StreamOut(bytes);
  const std::size_t sent = SendWhatFits(out);
  KeepCommandWhole(out, sent);
  return sent == out.size();
}

void SocketChannel::Close() {
  if (!Attached()) return;
  const int fd = InputDescriptor();
  Detach();
  if (at_close_ == AtClose::kCloseSocket) ::close(fd);
}

}  // namespace pollwick
