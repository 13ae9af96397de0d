// The watcher: frames from the socket go to standard output unchanged; the
// keyboard is read raw and decoded like the door's own, so F5 is known on any
// of the terminals the door knows. The terminal's size goes to the door at the
// start and after each change, and the door draws the view to fit it.
#include "platform/watch/watch_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/base/fatal_error.h"
#include "platform/keys/host_keyboard.h"
#include "platform/os/signals.h"
#include "platform/os/sysop_channel.h"
#include "platform/screen/console.h"
#include "platform/screen/host_screen.h"
#include "platform/watch/unix_socket.h"
#include "platform/watch/watch_protocol.h"

namespace pollwick {

namespace {

constexpr std::size_t kReadChunk = 16384;
constexpr int kWaitSliceMs = 250;
// Raw mode takes these as keys instead of signals; either one leaves.
constexpr char kCtrlC[] = "\x03";
constexpr char kCtrlBackslash[] = "\x1c";
// Attributes reset and cursor shown, for a door that ended without saying so.
constexpr char kTerminalReset[] = "\x1b[0m\x1b[?25h";
// Cancels a sequence a frame cut short may have left open.
constexpr char kCancel[] = "\x18";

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

void ReportSize(int fd) {
  const std::optional<TerminalSize> size = TerminalSizeOf(STDOUT_FILENO);
  if (!size) return;
  const std::string report = SizeReport(*size);
  send(fd, report.data(), report.size(), MSG_NOSIGNAL);
}

// The watcher leaves while the door goes on: the terminal is left in order,
// with the shell going on under the view (at most the console's rows).
std::string LeaveSequence() {
  const std::optional<TerminalSize> size = TerminalSizeOf(STDOUT_FILENO);
  const int rows = size && size->rows > 0 ? std::min(size->rows, Console::kRows) : Console::kRows;
  return std::string(kCancel) + kTerminalReset + "\x1b[" + std::to_string(rows) + ";1H\r\n";
}

}  // namespace

int RunWatchClient(const std::string& socket_path) {
  const int fd = ConnectUnixSocket(socket_path);
  if (fd < 0) {
    TellSysop("watch socket " + socket_path + ": " + std::strerror(errno));
    return kFailureExitCode;
  }
  HostKeyboard keyboard(STDIN_FILENO);
  ReportSize(fd);
  bool door_there = true;
  bool leaving = false;  // the sysop pressed Ctrl-C or Ctrl-\.
  while (door_there && !leaving && PendingSignal() == 0) {
    if (TakeResizeNotice()) ReportSize(fd);
    while (!leaving && keyboard.KeyWaiting()) {
      const std::string key = keyboard.ReadKey();
      if (key == kF5Key) {
        send(fd, kF5Key.data(), kF5Key.size(), MSG_NOSIGNAL);
      } else if (key == kCtrlC || key == kCtrlBackslash) {
        leaving = true;
      }
    }
    if (leaving) break;
    int timeout_ms = kWaitSliceMs;
    const int escape_ms = keyboard.EscapeWaitMs();
    if (escape_ms >= 0 && escape_ms < timeout_ms) timeout_ms = escape_ms;
    pollfd sources[3] = {{fd, POLLIN, 0}, {keyboard.Descriptor(), POLLIN, 0}, {SignalWakeDescriptor(), POLLIN, 0}};
    if (poll(sources, 3, timeout_ms) < 0 && errno != EINTR) break;
    // Emptied, or every later poll() would return at once; what woke it (a
    // signal, a size change) is looked at on the next round.
    if (sources[2].revents != 0) DrainSignalWake();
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
  WriteOut(door_there ? LeaveSequence() : kTerminalReset);
  const int signal = PendingSignal();
  return door_there && signal != 0 ? 128 + signal : 0;
}

}  // namespace pollwick
