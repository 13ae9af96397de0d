// The door on a Linux machine: the console model mirrored to standard output,
// the local keyboard on standard input, the local clock, serial devices and
// the caller on standard input and output ("stdio").
#pragma once

#include <memory>

#include "platform/keys/host_keyboard.h"
#include "platform/platform.h"
#include "platform/screen/host_screen.h"
#include "platform/sysop_keys.h"
#include "platform/watch/watch_server.h"

struct pollfd;

namespace pollwick {

class LinuxClock : public Clock {
 public:
  std::string TimeOfDay() override;
  std::string Date() override;
  std::string Timestamp() override;
  void PauseSeconds(int seconds) override;
  std::int64_t SteadyMs() override;
  std::int64_t KeyTimingMs() override;
};

class LinuxPlatform : public Platform {
 public:
  LinuxPlatform();
  ~LinuxPlatform() override;
  Console& Screen() override { return console_; }
  Keyboard& LocalKeyboard() override { return keys_; }
  Clock& SystemClock() override { return clock_; }
  // COMn: names the device in POLLWICK_COMn, else /dev/ttyS<n-1>; the value
  // "stdio" puts the caller on standard input and output, which then no longer
  // serve as the local screen and keyboard; "tcp:HOST:PORT" connects there.
  // With no local screen and POLLWICK_WATCH set, the console is published for
  // watchers (WatchServer).
  std::unique_ptr<CommChannel> OpenComm(int port, std::int32_t speed) override;
  HandedSocket ExamineHandedSocket(int fd) override;
  std::unique_ptr<CommChannel> OpenSocket(int fd) override;
  using Platform::WaitForInput;
  void WaitForInput(CommChannel* comm, int most_ms) override;
  bool WaitForFileLock(const PlatformFile& file, int most_ms) override;
  void Flush() override;
  int PendingSignal() override;
  // Any POLLWICK_COMn set to "stdio".
  bool CallerOnStandardIo() override;
  void KeepOffStandardIo() override;
  bool CallerLineNamed() override;
  // A watch socket is then named by the node instead of the port.
  void SetNodeNumber(int node) override { node_ = node; }
  // Leaves the host terminal in order (attributes, cursor, cooked mode).
  void RestoreTerminal();

 private:
  enum class WaitStep { kDone, kGoOn };

  void StartWatch(int port);
  // What the sources poll() found ready mean for the wait: done, or going on
  // (a hung-up line whose carrier holds is left out of the rest of it).
  WaitStep TakeReadySource(pollfd* sources, CommChannel* comm);
  Console console_;
  HostScreen screen_;
  HostKeyboard keyboard_;
  SysopKeys keys_{keyboard_};
  std::unique_ptr<WatchServer> watch_;
  LinuxClock clock_;
  int node_ = -1;
};

}  // namespace pollwick
