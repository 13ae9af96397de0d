// The handler notes the first ending signal and writes one byte to a pipe, so
// a wait blocked in poll() wakes at once; everything else happens in the door's
// own flow. SIGPIPE is ignored: a caller gone from a pipe gives EPIPE instead.
// SIGXFSZ is ignored too: a file-size limit gives EFBIG, handled like a full disk.
#include "platform/os/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace pollwick {

namespace {

std::atomic<int> g_signal{0};
volatile std::sig_atomic_t g_wake_write = -1;
int g_wake_read = -1;
std::atomic<bool> g_resized{false};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void WakeTheWait() {
  const int fd = g_wake_write;
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(fd, &byte, 1);  // a full pipe already wakes
  }
}

extern "C" void NoteSignal(int number) {
  const int saved_errno = errno;
  int none = 0;
  g_signal.compare_exchange_strong(none, number);  // a hang-up stays a hang-up when SIGTERM follows
  WakeTheWait();
  errno = saved_errno;
}

extern "C" void NoteResize(int) {
  const int saved_errno = errno;
  g_resized.store(true);
  WakeTheWait();
  errno = saved_errno;
}

}  // namespace

void InstallSignalHandlers() {
  if (g_wake_read < 0) {
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
      g_wake_read = ends[0];
      g_wake_write = ends[1];
    }
  }
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  // Restarted system calls keep file and terminal I/O simple; poll() and
  // nanosleep() are never restarted, so the waits still end early.
  action.sa_flags = SA_RESTART;
  for (int number : {SIGHUP, SIGTERM, SIGINT}) sigaction(number, &action, nullptr);
  action.sa_handler = NoteResize;
  sigaction(SIGWINCH, &action, nullptr);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

int PendingSignal() { return g_signal.load(); }

bool TakeResizeNotice() { return g_resized.exchange(false); }

int SignalWakeDescriptor() { return g_wake_read; }

void DrainSignalWake() {
  if (g_wake_read < 0) return;
  char bytes[64];
  while (read(g_wake_read, bytes, sizeof bytes) > 0) {}
}

}  // namespace pollwick
