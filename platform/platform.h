// Everything the door kit needs from the machine, behind one narrow interface:
// the console model, the local keyboard, the clock, the serial ports and the
// wait between polls. LinuxPlatform runs the door; SimPlatform drives tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/keys/keyboard.h"
#include "platform/line/comm_channel.h"
#include "platform/os/sysop_channel.h"
#include "platform/screen/console.h"

namespace pollwick {

class PlatformFile;

class Platform {
 public:
  virtual ~Platform() = default;
  virtual Console& Screen() = 0;
  virtual Keyboard& LocalKeyboard() = 0;
  virtual Clock& SystemClock() = 0;
  // Opens serial port 1-4 at the speed, 8N1; a port that cannot be opened is a
  // DoorFailure naming the device and the reason.
  virtual std::unique_ptr<CommChannel> OpenComm(int port, std::int32_t speed) = 0;
  // What fd is to this process (a machine without sockets has none).
  virtual HandedSocket ExamineHandedSocket(int fd) {
    static_cast<void>(fd);
    return HandedSocket::kOther;
  }
  // The caller on a socket the BBS handed over, with the telnet layer; nullptr
  // unless ExamineHandedSocket finds the caller's connection there.
  virtual std::unique_ptr<CommChannel> OpenSocket(int fd) {
    static_cast<void>(fd);
    return nullptr;
  }
  // Brings the host screen up to date and blocks until a key or a received byte
  // may be waiting, a signal arrives, or a fraction of a second has passed
  // (at most most_ms, when that is not -1).
  virtual void WaitForInput(CommChannel* comm, int most_ms) = 0;
  void WaitForInput(CommChannel* comm) { WaitForInput(comm, -1); }
  // Brings the host screen up to date and waits for file's exclusive lock,
  // which another process holds, for at most most_ms: true once it is held,
  // false when the time passed or an ending signal came. The lock is taken
  // the moment it is let go.
  virtual bool WaitForFileLock(const PlatformFile& file, int most_ms) = 0;
  // Brings the host screen up to date.
  virtual void Flush() = 0;
  // A signal that asks the door to end (SIGHUP, SIGTERM, SIGINT), or 0.
  virtual int PendingSignal() = 0;
  // Whether a serial port is mapped to standard input and output, where a
  // BBS puts its caller: the local session must then never start by itself.
  virtual bool CallerOnStandardIo() = 0;
  // Nothing more is drawn on standard output or read from standard input.
  virtual void KeepOffStandardIo() = 0;
  // Any POLLWICK_COMn is set: a caller may be waiting on a line, so the door
  // must not fall back to the sysop's session by itself.
  virtual bool CallerLineNamed() { return CallerOnStandardIo(); }
  // The node the drop file names (0-9999), for naming what the sysop sees
  // of this run; -1 when it names none.
  virtual void SetNodeNumber(int node) { static_cast<void>(node); }
  // One line for the sysop, never for the caller (sysop_channel.h).
  virtual void NoteForSysop(const std::string& text) { TellSysop(text); }
};

}  // namespace pollwick
