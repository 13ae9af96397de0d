// The look at the caller's line that pollwick --check takes in place of the
// open: the same device name from the same variable, the same checks where
// they can be made without touching the line.
#include "platform/line_check.h"

#include "platform/base/fatal_error.h"
#include "platform/line/serial_device.h"
#include "platform/line/socket_channel.h"
#include "platform/watch/watch_server.h"

namespace pollwick {

namespace {

// Must match the name LinuxPlatform compares with when it opens the line, or the check would
// describe a different kind of line.
constexpr const char* kStdioDevice = "stdio";

// Starts with a space so it can follow the device directly: " (POLLWICK_COM1)" for port 1 when
// that variable is set.
std::string NamedBy(int port) {
  const std::string variable = "POLLWICK_COM" + std::to_string(port);
  return CommDeviceNamed(port) ? " (" + variable + ")" : " (the default while " + variable + " is not set)";
}

}  // namespace

// Looks at every port, not just the one in use; a single stdio is enough.
bool AnyCallerOnStandardIo() {
  for (int port = kFirstCommPort; port <= kLastCommPort; ++port) {
    if (CommDevicePath(port) == kStdioDevice) return true;
  }
  return false;
}

bool AnyCallerLineNamed() {
  for (int port = kFirstCommPort; port <= kLastCommPort; ++port) {
    if (CommDeviceNamed(port)) return true;
  }
  return false;
}

// Tests in the order OpenComm does: stdio, then the tcp: prefix, and any other name counts as a
// serial device. A DoorFailure from resolving or checking passes on to the caller.
std::string CheckCommLine(int port, std::int32_t speed) {
  const std::string device = CommDevicePath(port);
  const std::string name = "COM" + std::to_string(port);
  if (device == kStdioDevice) return name + " is standard input and output" + NamedBy(port);
  if (device.starts_with(kTcpPrefix)) {
    return name + " is " + device + NamedBy(port) + ", resolved to " + ResolveTcpAddress(device) + "; not connected";
  }
  return name + " is serial device " + device + NamedBy(port) + ": " + CheckSerialDevice(device, speed) +
         "; not opened";
}

// With no watch directory there is no finding at all. Distrust is only a note, because StartWatch
// then goes on without the watch view; a DoorFailure becomes a fault here instead of leaving the
// function.
void CheckWatchLine(Findings& findings) {
  const std::string dir = WatchDirectory();
  if (dir.empty()) return;
  try {
    if (const std::optional<std::string> distrust = WatchDirectoryDistrust(dir)) {
      findings.Note(WatchDistrustNote(dir, *distrust));
      return;
    }
  } catch (const DoorFailure& failure) {
    findings.Fault(failure.what());
    return;
  }
  findings.Ok("watch directory " + dir +
              " (POLLWICK_WATCH): the door's socket goes there when the sysop's screen "
              "is not a terminal");
}

}  // namespace pollwick
