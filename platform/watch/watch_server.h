// The live view of a node without a local screen: the console published on a
// Unix socket, drawn by the terminal renderer for each watcher that connects.
// Each watcher is drawn at the size its terminal reports, laid out as the
// local screen is. A watcher's F5 reaches the door as the local F5. The door
// never waits for a watcher: a slow one is sent a full frame once it takes
// data again, and one that stays stalled is dropped.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen/console.h"
#include "platform/screen/terminal_renderer.h"

namespace pollwick {

class WatchServer {
 public:
  // A watcher whose frame has not moved on for this long is dropped.
  static constexpr std::int64_t kStallDropMs = 10000;

  // Listens on dir/pollwick-node<node>-<pid>.sock, mode 0600. dir must be an
  // existing directory owned by this process's user; otherwise, and when the
  // socket cannot be made, a DoorFailure naming it.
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
  // Leaves each watcher's terminal in order, then hangs up on it.
  void Close();

 private:
  struct Watcher;
  void Accept();
  void Drop(std::size_t index);

  std::string path_;
  int listen_fd_ = -1;
  int epoll_fd_ = -1;
  std::vector<std::unique_ptr<Watcher>> watchers_;
  std::deque<std::string> keys_;
};

// The value of POLLWICK_WATCH, or "" when it is not set.
std::string WatchDirectory();
// A DoorFailure naming the directory when the door may not put its socket
// there (missing, not a directory, not the door's user's own).
void CheckWatchDirectory(const std::string& dir);

}  // namespace pollwick
