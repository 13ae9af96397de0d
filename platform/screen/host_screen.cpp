// Standard output as the sysop's screen: each flush sends the changed cells in
// one write. The sysop closing the terminal window must not end the call, so a
// terminal that has gone away only stops the drawing.
#include "platform/screen/host_screen.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace pollwick {
namespace {

// A terminal that accepts nothing for this long (a stopped pager, a frozen ssh
// link) is left behind rather than holding up the caller's session.
constexpr int kWriteStallMs = 1000;

enum class WriteResult { kDone, kGone, kStalled };

WriteResult WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone set the descriptor non-blocking: wait until it takes more.
      pollfd p{fd, POLLOUT, 0};
      const int ready = poll(&p, 1, kWriteStallMs);
      if (ready == 0) return WriteResult::kStalled;
      if (ready < 0 && errno != EINTR) return WriteResult::kGone;
      continue;
    }
    return WriteResult::kGone;  // EIO, EPIPE and the like: the terminal is gone
  }
  return WriteResult::kDone;
}

}  // namespace

std::optional<TerminalSize> TerminalSizeOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return TerminalSize{size.ws_row, size.ws_col};
}

HostScreen::HostScreen(int fd) : fd_(fd), active_(isatty(fd) == 1) {}

void HostScreen::Flush(const Console& console) {
  if (!active_) return;
  // Asked at every flush, so a size change is drawn even when its signal went
  // to another process; a terminal that does not say is taken for 80x25.
  const std::string frame = renderer_.Render(console, TerminalSizeOf(fd_).value_or(TerminalSize{}));
  if (frame.empty()) return;
  drawn_ = true;
  switch (WriteAll(fd_, frame)) {
    case WriteResult::kDone:
      break;
    case WriteResult::kStalled:
      // Part of the frame may be missing: draw everything again next time.
      renderer_.Invalidate();
      break;
    case WriteResult::kGone:
      active_ = false;
      break;
  }
}

void HostScreen::Restore() {
  if (!active_ || !drawn_) return;
  drawn_ = false;
  if (WriteAll(fd_, renderer_.RestoreSequence()) == WriteResult::kGone) active_ = false;
  // The restore moved below the door's screen, scrolling it: the next frame
  // (if any) cannot build on the old one.
  renderer_.Invalidate();
}

void HostScreen::Disable() {
  Restore();
  active_ = false;
}

}  // namespace pollwick
