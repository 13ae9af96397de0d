// The watcher: frames from the socket go to standard output unchanged; the
// keyboard is read raw and decoded like the door's own, so F5 is known on any
// of the terminals the door knows.
#include "platform/watch_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fatal_error.h"
#include "platform/host_keyboard.h"
#include "platform/keyboard.h"
#include "platform/signals.h"

namespace pollwick {

namespace {

constexpr std::size_t kReadChunk = 16384;
constexpr int kWaitSliceMs = 250;
constexpr char kF5[] = {pc_key::kExtended, pc_key::kF5};
// Attributes reset and cursor shown, for a door that ended without saying so.
constexpr char kTerminalReset[] = "\x1b[0m\x1b[?25h";

int Connect(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Standard output is the sysop's terminal; false when it has gone.
bool WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

int RunWatchClient(const std::string& socket_path) {
  const int fd = Connect(socket_path);
  if (fd < 0) {
    std::fprintf(stderr, "pollwick: watch socket %s: %s\n", socket_path.c_str(), std::strerror(errno));
    return kFailureExitCode;
  }
  HostKeyboard keyboard(STDIN_FILENO);
  bool door_there = true;
  while (door_there && PendingSignal() == 0) {
    while (keyboard.KeyWaiting()) {
      if (keyboard.ReadKey() == std::string(kF5, sizeof kF5)) {
        send(fd, kF5, sizeof kF5, MSG_NOSIGNAL);
      }
    }
    int timeout_ms = kWaitSliceMs;
    const int escape_ms = keyboard.EscapeWaitMs();
    if (escape_ms >= 0 && escape_ms < timeout_ms) timeout_ms = escape_ms;
    pollfd sources[3] = {{fd, POLLIN, 0}, {keyboard.Descriptor(), POLLIN, 0}, {SignalWakeDescriptor(), POLLIN, 0}};
    if (poll(sources, 3, timeout_ms) < 0 && errno != EINTR) break;
    if (sources[0].revents != 0) {
      char bytes[kReadChunk];
      const ssize_t n = recv(fd, bytes, sizeof bytes, 0);
      if (n > 0) {
        if (!WriteOut(std::string_view(bytes, static_cast<std::size_t>(n)))) door_there = false;
      } else if (n == 0 || errno != EINTR) {
        door_there = false;
      }
    }
    if ((sources[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      keyboard.KeyWaiting();  // notices the terminal has gone
      if (keyboard.Descriptor() >= 0) keyboard.Disable();
    }
  }
  close(fd);
  keyboard.Restore();
  WriteOut(kTerminalReset);
  return 0;
}

}  // namespace pollwick
