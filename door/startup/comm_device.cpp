// Taking the serial device string apart. DOS read device names without regard
// to case, so "com2:" from a drop file works as "COM2:" does.
#include "door/startup/comm_device.h"

#include <algorithm>
#include <string>

#include "platform/base/ascii.h"
#include "platform/base/fatal_error.h"
#include "platform/line/serial_device.h"

namespace pollwick {

namespace {

constexpr int kFirstIrq = 2;
constexpr int kLastIrq = 15;
// More digits than any port, speed or line can have; stops runaway numbers.
constexpr std::size_t kMaxDigits = 7;

class DeviceReader {
 public:
  explicit DeviceReader(std::string_view device) : device_(device) {}

  bool AtEnd() const { return at_ == device_.size(); }

  // Consumes word when the text continues with it, in any letter case.
  bool Take(std::string_view word) {
    if (device_.size() - at_ < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (AsciiUpper(device_[at_ + i]) != word[i]) return false;
    }
    at_ += word.size();
    return true;
  }

  // A run of decimal digits; -1 when there is none or it is too long to mean
  // anything.
  long Number() {
    const std::size_t start = at_;
    while (at_ < device_.size() && device_[at_] >= '0' && device_[at_] <= '9') ++at_;
    if (at_ == start || at_ - start > kMaxDigits) return -1;
    return std::stol(std::string(device_.substr(start, at_ - start)));
  }

 private:
  std::string_view device_;
  std::size_t at_ = 0;
};

[[noreturn]] void Refuse(std::string_view device, const std::string& reason) {
  throw DoorFailure("serial device \"" + std::string(device) + "\": " + reason);
}

}  // namespace

bool IsPortSpeed(std::int32_t speed) {
  return std::find(kPortSpeeds.begin(), kPortSpeeds.end(), speed) != kPortSpeeds.end();
}

bool IsIrqLine(int line) { return line >= kFirstIrq && line <= kLastIrq; }

CommDeviceSpec ParseCommDevice(std::string_view device) {
  DeviceReader reader(device);
  CommDeviceSpec spec;

  if (!reader.Take("COM")) Refuse(device, "malformed (expected COMn:speed,N,8,1,DT)");
  const long port = reader.Number();
  if (port < 0 || !reader.Take(":")) Refuse(device, "malformed (expected COMn:speed,N,8,1,DT)");
  if (port < kFirstCommPort || port > kLastCommPort) Refuse(device, "no such port (COM1 to COM4)");
  spec.port = static_cast<int>(port);

  const long speed = reader.Number();
  if (speed < 0) Refuse(device, "malformed (no speed after the port)");
  if (!IsPortSpeed(static_cast<std::int32_t>(speed))) {
    Refuse(device, "unsupported speed " + std::to_string(speed));
  }
  spec.speed = static_cast<std::int32_t>(speed);

  if (!reader.Take(",N,8,1,DT")) Refuse(device, "malformed (expected ,N,8,1,DT after the speed)");
  if (reader.AtEnd()) return spec;

  if (!reader.Take(",IR")) Refuse(device, "malformed (unexpected text after DT)");
  const long irq = reader.Number();
  if (irq < 0 || !reader.AtEnd()) Refuse(device, "malformed (expected ,IRn at the end)");
  spec.irq = static_cast<int>(irq);  // at most kMaxDigits digits
  if (!IsIrqLine(spec.irq)) Refuse(device, "no such interrupt line (IR2 to IR15)");
  return spec;
}

}  // namespace pollwick
