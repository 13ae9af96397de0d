/*
 * Checks ParseCommDevice from both sides: strings it must split into port, speed and interrupt
 * line, and strings it must refuse with a DoorFailure. Each test walks a table of cases and prints
 * the device string or the message when a check fails. The parser works from left to right and
 * throws at the first fault it meets, so the expected reason for a bad string is its leftmost
 * fault.
 */
#include "door/startup/comm_device.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/fatal_error.h"

namespace pollwick {
namespace {

TEST(CommDeviceTest, DeviceStringsTheStartUpBuilds) {
  struct Case {
    const char* device;
    int port;
    std::int32_t speed;
    int irq;
  };
  // An irq of 0 is the result when the string ends at DT, which leaves the port on its standard
  // line.
  const Case cases[] = {
      {"COM1:38400,N,8,1,DT", 1, 38400, 0},
      {"COM2:19200,N,8,1,DT,IR5", 2, 19200, 5},
      {"COM3:75,N,8,1,DT,IR2", 3, 75, 2},
      {"COM4:115200,N,8,1,DT,IR15", 4, 115200, 15},
      // DOS took device names in any case.
      {"com2:2400,n,8,1,dt,ir3", 2, 2400, 3},
  };
  for (const Case& c : cases) {
    const CommDeviceSpec spec = ParseCommDevice(c.device);
    EXPECT_EQ(spec.port, c.port) << c.device;
    EXPECT_EQ(spec.speed, c.speed) << c.device;
    EXPECT_EQ(spec.irq, c.irq) << c.device;
  }
  for (const std::int32_t speed : kPortSpeeds) {
    EXPECT_EQ(ParseCommDevice("COM1:" + std::to_string(speed) + ",N,8,1,DT").speed, speed);
  }
}

TEST(CommDeviceTest, AnythingElseIsAFailureNamingTheDeviceAndTheFault) {
  struct Case {
    const char* device;
    const char* reason;
  };
  // Digit runs over seven count as malformed, not as a bad value: the eleven digits of 99999999999
  // never reach the speed check, while 32767 is read as a number and fails as a port.
  const Case cases[] = {
      {"COM5:38400,N,8,1,DT", "no such port (COM1 to COM4)"},
      {"COM0:38400,N,8,1,DT", "no such port (COM1 to COM4)"},
      {"COM32767:38400,N,8,1,DT", "no such port (COM1 to COM4)"},
      {"COM1:14400,N,8,1,DT", "unsupported speed 14400"},
      {"COM1:0,N,8,1,DT", "unsupported speed 0"},
      {"COM1:99999999999,N,8,1,DT", "malformed"},
      {"COM1:,N,8,1,DT", "malformed"},
      {"COM1,38400,N,8,1,DT", "malformed"},
      {"COM:38400,N,8,1,DT", "malformed"},
      {"COM 1:38400,N,8,1,DT", "malformed"},
      {"LPT1:38400,N,8,1,DT", "malformed"},
      {"", "malformed"},
      {"COM1:38400,E,7,1,DT", "malformed"},
      {"COM1:38400,N,8,1", "malformed"},
      {"COM1:38400,N,8,1,DTX", "malformed"},
      {"COM1:38400,N,8,1,DT,IR", "malformed"},
      {"COM1:38400,N,8,1,DT,IR5x", "malformed"},
      {"COM1:38400,N,8,1,DT,IR1", "no such interrupt line (IR2 to IR15)"},
      {"COM1:38400,N,8,1,DT,IR16", "no such interrupt line (IR2 to IR15)"},
  };
  for (const Case& c : cases) {
    try {
      ParseCommDevice(c.device);
      ADD_FAILURE() << c.device << " was accepted";
    } catch (const DoorFailure& failure) {
      const std::string what = failure.what();
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test.
      EXPECT_EQ(what.rfind("serial device \"" + std::string(c.device) + "\": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
  }
  try {
    ParseCommDevice("COM5:38400,N,8,1,DT");
  } catch (const DoorFailure& failure) {
    EXPECT_STREQ(failure.what(), "serial device \"COM5:38400,N,8,1,DT\": no such port (COM1 to COM4)");
  }
}

}  // namespace
}  // namespace pollwick
