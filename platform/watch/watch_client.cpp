// The watcher: the door's frames of cells are read into a console of its own
// and drawn by the same renderer as the door's local screen, at this
// terminal's size and again after each change of it; no byte from the socket
// is written to the terminal. The keyboard is read raw and decoded like the
// door's own, so F5 is known on any of the terminals the door knows.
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
#include "platform/screen/terminal_renderer.h"
#include "platform/watch/unix_socket.h"
#include "platform/watch/watch_protocol.h"

namespace pollwick {

namespace {

constexpr std::size_t kReadChunk = 16384;
constexpr int kWaitSliceMs = 250;
// Raw mode takes these as keys instead of signals; either one leaves.
constexpr char kCtrlC[] = "\x03";
constexpr char kCtrlBackslash[] = "\x1c";
// Attributes reset and cursor shown, for a view that never drew a frame.
constexpr char kTerminalReset[] = "\x1b[0m\x1b[?25h";
// Cancels any sequence the terminal may still be in the middle of.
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

// The watcher leaves while the door goes on: the terminal is left in order,
// with the shell going on under the view (at most the console's rows).
std::string LeaveSequence() {
  const std::optional<TerminalSize> size = TerminalSizeOf(STDOUT_FILENO);
  const int rows = size && size->rows > 0 ? std::min(size->rows, Console::kRows) : Console::kRows;
  return std::string(kCancel) + kTerminalReset + "\x1b[" + std::to_string(rows) + ";1H\r\n";
}

// The door's screen as this terminal shows it.
class View {
 public:
  // Takes what the socket brought; false when it is no watch view.
  bool Take(std::string_view bytes) {
    const ScreenFrameReader::Result result = reader_.Take(bytes, console_);
    if (result == ScreenFrameReader::Result::kNewFrame) {
      // Bells rung before the watcher came are not sounded now.
      if (!have_frame_) bells_before_ = console_.BellCount();
      console_.SetBellCount(console_.BellCount() - bells_before_);
      have_frame_ = true;
      stale_ = true;
    }
    return result != ScreenFrameReader::Result::kBroken;
  }
  // The terminal changed its size, or may have lost what it showed.
  void Resized() {
    renderer_.Invalidate();
    stale_ = true;
  }
  // Brings the terminal up to the last frame; false when it has gone.
  bool Draw() {
    if (!stale_ || !have_frame_) return true;
    stale_ = false;
    drawn_ = true;
    return WriteOut(renderer_.Render(console_, TerminalSizeOf(STDOUT_FILENO).value_or(TerminalSize{})));
  }
  std::string Ending() const { return drawn_ ? renderer_.RestoreSequence() : kTerminalReset; }

 private:
  Console console_;
  ScreenFrameReader reader_;
  TerminalRenderer renderer_;
  bool have_frame_ = false;
  bool stale_ = false;  // the terminal is behind the last frame
  bool drawn_ = false;
  unsigned bells_before_ = 0;
};

// Why the watcher will not show what the socket carries; nothing when it is
// the door of this user or of root.
std::optional<std::string> RefusePeer(int fd, const std::string& socket_path) {
  const std::optional<uid_t> peer = PeerUser(fd);
  if (peer && (*peer == geteuid() || *peer == 0)) return std::nullopt;
  return "watch socket " + socket_path + " belongs to user " + (peer ? std::to_string(*peer) : "?") + ", refused";
}

enum class Ending { kDoorGone, kLeft, kBroken };

// Reads keys and frames until the door goes, the sysop leaves or a signal
// comes.
Ending WatchLoop(int fd, HostKeyboard& keyboard, View& view) {
  for (;;) {
    if (PendingSignal() != 0) return Ending::kLeft;
    if (TakeResizeNotice()) view.Resized();
    if (!view.Draw()) return Ending::kDoorGone;
    while (keyboard.KeyWaiting()) {
      const std::string key = keyboard.ReadKey();
      if (key == kF5Key) send(fd, kF5Key.data(), kF5Key.size(), MSG_NOSIGNAL);
      if (key == kCtrlC || key == kCtrlBackslash) return Ending::kLeft;
    }
    int timeout_ms = kWaitSliceMs;
    const int escape_ms = keyboard.EscapeWaitMs();
    if (escape_ms >= 0 && escape_ms < timeout_ms) timeout_ms = escape_ms;
    pollfd sources[3] = {{fd, POLLIN, 0}, {keyboard.Descriptor(), POLLIN, 0}, {SignalWakeDescriptor(), POLLIN, 0}};
    if (poll(sources, 3, timeout_ms) < 0 && errno != EINTR) return Ending::kDoorGone;
    // Emptied, or every later poll() would return at once; what woke it (a
    // signal, a size change) is looked at on the next round.
    if (sources[2].revents != 0) DrainSignalWake();
    if (sources[0].revents != 0) {
      char bytes[kReadChunk];
      const ssize_t n = recv(fd, bytes, sizeof bytes, 0);
      if (n > 0 && !view.Take(std::string_view(bytes, static_cast<std::size_t>(n)))) return Ending::kBroken;
      if (n == 0 || (n < 0 && errno != EINTR)) return Ending::kDoorGone;
    }
    if ((sources[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      keyboard.KeyWaiting();  // notices the terminal has gone
      if (keyboard.Descriptor() >= 0) keyboard.Disable();
    }
  }
}

}  // namespace

int RunWatchClient(const std::string& socket_path) {
  const int fd = ConnectUnixSocket(socket_path);
  if (fd < 0) {
    TellSysop("watch socket " + socket_path + ": " + std::strerror(errno));
    return kFailureExitCode;
  }
  if (const std::optional<std::string> refusal = RefusePeer(fd, socket_path)) {
    close(fd);
    TellSysop(*refusal);
    return kFailureExitCode;
  }
  HostKeyboard keyboard(STDIN_FILENO);
  View view;
  const Ending ending = WatchLoop(fd, keyboard, view);
  close(fd);
  keyboard.Restore();
  if (ending == Ending::kDoorGone) {
    view.Draw();
    WriteOut(view.Ending());
  } else {
    WriteOut(LeaveSequence());
  }
  if (ending == Ending::kBroken) {
    TellSysop("watch socket " + socket_path + ": not a watch view");
    return kFailureExitCode;
  }
  const int signal = PendingSignal();
  return ending == Ending::kLeft && signal != 0 ? 128 + signal : 0;
}

}  // namespace pollwick
