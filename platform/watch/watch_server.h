// The live view of a node without a local screen: the console published on a
// Unix socket as frames of cells (watch_protocol.h), which each watcher draws
// for its own terminal. A watcher's F5 reaches the door as the local F5. The
// door never waits for a watcher: a slow one gets the latest frame once it has
// taken the last, and one that stays stalled is dropped. At most a few
// watchers are served; the door's descriptors stay for the poll's files.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/console.h"

namespace pollwick {

class WatchServer {
 public:
  // A watcher whose frame has not moved on for this long is dropped.
  static constexpr std::int64_t kStallDropMs = 10000;
  // Connections beyond these are accepted and closed at once.
  static constexpr std::size_t kMaxWatchers = 4;

  // Listens on dir/pollwick-node<node>-<pid>.sock, mode 0600. dir must be an
  // existing directory WatchDirectoryDistrust has nothing against; otherwise,
  // and when the socket cannot be made, a DoorFailure naming it.
  WatchServer(const std::string& dir, int node);
  ~WatchServer();  // ends every watcher and removes the socket
  WatchServer(const WatchServer&) = delete;
  WatchServer& operator=(const WatchServer&) = delete;

  const std::string& SocketPath() const { return path_; }
  // One descriptor that is readable when a watcher connects, sends or leaves.
  int WaitDescriptor() const { return epoll_fd_; }
  // Takes new watchers and their keys, without blocking.
  void Service();
  // F5 from a watcher, as the local keyboard gives it (0, 63).
  bool KeyWaiting();
  std::string ReadKey();
  // Sends each watcher what brings its screen up to the console's state.
  void Publish(const Console& console, std::int64_t now_ms);
  // Hangs up on every watcher, which then leaves its terminal in order.
  void Close();

 private:
  struct Watcher;
  void Accept();
  bool TakeWatcher(int fd);
  bool TurnAwayWithSpare();
  void Listen(bool on);
  void Drop(std::size_t index);

  std::string path_;
  int listen_fd_ = -1;
  int epoll_fd_ = -1;
  // Held for the moment no descriptor is left: closed, it lets one more
  // connection be accepted and closed, so a pending one never keeps the
  // socket readable and the door's wait spinning.
  int spare_fd_ = -1;
  bool listening_ = false;
  std::vector<std::unique_ptr<Watcher>> watchers_;
  std::deque<std::string> keys_;
};

// The value of POLLWICK_WATCH, or "" when it is not set.
std::string WatchDirectory();
// Why the watch view may not use dir: another user owns it, or group or
// others may write it, so someone else could put a socket of their own where
// the sysop's watcher connects. Nothing when it may. A missing dir, or one
// that is no directory, is a DoorFailure naming it.
std::optional<std::string> WatchDirectoryDistrust(const std::string& dir);
// The sysop's note when the door runs without the watch view for that reason.
std::string WatchDistrustNote(const std::string& dir, const std::string& distrust);

}  // namespace pollwick
