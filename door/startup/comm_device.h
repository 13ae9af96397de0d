// The serial device string the start-up builds, "COM" + port + ":" + speed +
// ",N,8,1,DT" and an optional ",IR" + interrupt line, taken apart into what
// the platform needs to open the port.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pollwick {

// The speeds a PC serial port is locked at (115200 divided by a whole number).
inline constexpr std::array<std::int32_t, 14> kPortSpeeds{75,   110,  150,  300,   600,   1200,  1800,
                                                          2400, 4800, 9600, 19200, 38400, 57600, 115200};

bool IsPortSpeed(std::int32_t speed);
// Interrupt lines a device string may name with ",IR": 2 to 15.
bool IsIrqLine(int line);

struct CommDeviceSpec {
  int port = 0;            // 1-4
  std::int32_t speed = 0;  // one of kPortSpeeds
  int irq = 0;             // 2-15, 0 for the port's standard line
};

// Throws DoorFailure naming the device string and what is wrong with it.
CommDeviceSpec ParseCommDevice(std::string_view device);

}  // namespace pollwick
