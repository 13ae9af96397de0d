// The watch socket: accepted watchers are written to without blocking, a
// whole frame at a time, so a watcher that joins late or falls behind gets the
// latest state whole and never half of one.
#include "platform/watch/watch_server.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/base/fatal_error.h"
#include "platform/watch/unix_socket.h"
#include "platform/watch/watch_protocol.h"

namespace pollwick {

namespace {

constexpr const char* kWatchVariable = "POLLWICK_WATCH";
constexpr int kListenBacklog = 4;
// A watcher lags by at most about a frame: what it is shown when it catches
// up is recent, and the door holds little for it.
constexpr int kWatcherSendBuffer = 32 * 1024;
constexpr std::size_t kReadChunk = 256;

[[noreturn]] void Fail(const std::string& what, int error) { throw DoorFailure(what + ": " + std::strerror(error)); }

void CheckDirectory(const std::string& dir) {
  if (const std::optional<std::string> distrust = WatchDirectoryDistrust(dir)) {
    throw DoorFailure("watch directory " + dir + ": " + *distrust);
  }
}

}  // namespace

struct WatchServer::Watcher {
  int fd = -1;
  std::string unsent;  // the rest of the frame being sent
  std::string sent;    // the last frame it was given
  std::int64_t stalled_since_ms = -1;
  WatcherInput input;
};

std::string WatchDirectory() {
  const char* value = std::getenv(kWatchVariable);
  return value != nullptr ? value : "";
}

std::string WatchDistrustNote(const std::string& dir, const std::string& distrust) {
  return "watch directory " + dir + " " + distrust + ": the door runs without the watch view";
}

std::optional<std::string> WatchDirectoryDistrust(const std::string& dir) {
  struct stat info {};
  if (dir.empty()) throw DoorFailure("watch directory (" + std::string(kWatchVariable) + ") is empty");
  if (stat(dir.c_str(), &info) != 0) Fail("watch directory " + dir, errno);
  if (!S_ISDIR(info.st_mode)) throw DoorFailure("watch directory " + dir + ": not a directory");
  // Anyone who may replace entries in the directory could put their own
  // socket where the sysop's watcher connects.
  if (info.st_uid != geteuid()) {
    return "belongs to uid " + std::to_string(info.st_uid) + ", not to the door's user (uid " +
           std::to_string(geteuid()) + ")";
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "may be written by group or others";
  return std::nullopt;
}

WatchServer::WatchServer(const std::string& dir, int node) {
  CheckDirectory(dir);
  path_ = dir + (dir.back() == '/' ? "" : "/") + "pollwick-node" + std::to_string(node) + "-" +
          std::to_string(getpid()) + ".sock";
  const std::optional<sockaddr_un> address = UnixSocketAddress(path_);
  if (!address) throw DoorFailure("watch socket " + path_ + ": path too long");

  listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) Fail("watch socket " + path_, errno);
  // A socket left by a dead door of the same pid would block the name.
  unlink(path_.c_str());
  // Created 0600 from the start, so nobody else can connect in between.
  const mode_t old_mask = umask(0177);
  const int bound = bind(listen_fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  const int bind_error = errno;
  umask(old_mask);
  if (bound != 0 || listen(listen_fd_, kListenBacklog) != 0) {
    const int error = bound != 0 ? bind_error : errno;
    close(listen_fd_);
    listen_fd_ = -1;
    Fail("watch socket " + path_, error);
  }
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd_ < 0) {
    const int error = errno;
    Close();
    Fail("watch socket " + path_, error);
  }
  Listen(true);
  if (!listening_) {
    const int error = errno;
    Close();
    Fail("watch socket " + path_, error);
  }
  spare_fd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

WatchServer::~WatchServer() { Close(); }

void WatchServer::Listen(bool on) {
  if (on == listening_) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = listen_fd_;
  if (epoll_ctl(epoll_fd_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, listen_fd_, &event) == 0) listening_ = on;
}

void WatchServer::Accept() {
  while (listening_) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      if (!TakeWatcher(fd)) close(fd);
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EMFILE || errno == ENFILE) {
      if (TurnAwayWithSpare()) continue;
      // No descriptor to spare: the socket would stay readable and the wait
      // would spin on it. It is heard again once a watcher leaves.
      Listen(false);
    }
    return;  // EAGAIN: none left; anything else: try again at the next service
  }
}

bool WatchServer::TurnAwayWithSpare() {
  if (spare_fd_ < 0) return false;
  close(spare_fd_);
  const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) close(fd);
  spare_fd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
  return fd >= 0;
}

// False when the connection is to be closed at once: the room is full, or
// its user is not the door's (the socket's mode keeps others out, but root
// passes any mode).
bool WatchServer::TakeWatcher(int fd) {
  if (watchers_.size() >= kMaxWatchers) return false;
  const std::optional<uid_t> peer = PeerUser(fd);
  if (!peer || (*peer != geteuid() && *peer != 0)) return false;
  const int buffer = kWatcherSendBuffer;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event) != 0) return false;
  auto watcher = std::make_unique<Watcher>();
  watcher->fd = fd;
  watchers_.push_back(std::move(watcher));
  return true;
}

void WatchServer::Drop(std::size_t index) {
  const int fd = watchers_[index]->fd;
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  close(fd);
  watchers_.erase(watchers_.begin() + static_cast<std::ptrdiff_t>(index));
  if (listen_fd_ >= 0) {
    if (spare_fd_ < 0) spare_fd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    Listen(true);
  }
}

void WatchServer::Service() {
  if (listen_fd_ < 0) return;
  Accept();
  for (std::size_t i = 0; i < watchers_.size();) {
    Watcher& watcher = *watchers_[i];
    bool gone = false;
    for (;;) {
      char bytes[kReadChunk];
      const ssize_t n = recv(watcher.fd, bytes, sizeof bytes, MSG_DONTWAIT);
      if (n > 0) {
        // Only F5 counts; every other byte is ignored.
        const int f5_presses = watcher.input.Take(std::string_view(bytes, static_cast<std::size_t>(n)));
        for (int k = 0; k < f5_presses; ++k) keys_.emplace_back(kF5Key);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      gone = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
      break;
    }
    if (gone) {
      Drop(i);
    } else {
      ++i;
    }
  }
}

bool WatchServer::KeyWaiting() {
  Service();
  return !keys_.empty();
}

std::string WatchServer::ReadKey() {
  if (!KeyWaiting()) return {};
  std::string key = keys_.front();
  keys_.pop_front();
  return key;
}

void WatchServer::Publish(const Console& console, std::int64_t now_ms) {
  Accept();
  if (watchers_.empty()) return;
  const std::string frame = EncodeScreenFrame(console);
  for (std::size_t i = 0; i < watchers_.size();) {
    Watcher& watcher = *watchers_[i];
    if (watcher.unsent.empty() && watcher.sent != frame) watcher.unsent = watcher.sent = frame;
    while (!watcher.unsent.empty()) {
      const ssize_t n = send(watcher.fd, watcher.unsent.data(), watcher.unsent.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        watcher.unsent.erase(0, static_cast<std::size_t>(n));
        watcher.stalled_since_ms = -1;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    bool drop = false;
    if (!watcher.unsent.empty()) {
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        drop = true;  // the watcher has gone
      } else {
        // Frames made while it is stalled are skipped: the next one it gets
        // is the latest.
        if (watcher.stalled_since_ms < 0) watcher.stalled_since_ms = now_ms;
        drop = now_ms - watcher.stalled_since_ms >= kStallDropMs;
      }
    }
    if (drop) {
      Drop(i);
    } else {
      ++i;
    }
  }
}

void WatchServer::Close() {
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(path_.c_str());
  }
  listen_fd_ = -1;
  listening_ = false;
  // Each watcher leaves its terminal in order itself once the socket ends.
  while (!watchers_.empty()) Drop(watchers_.size() - 1);
  if (epoll_fd_ >= 0) close(epoll_fd_);
  epoll_fd_ = -1;
  if (spare_fd_ >= 0) close(spare_fd_);
  spare_fd_ = -1;
}

}  // namespace pollwick
