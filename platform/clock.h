// Time of day and date as the door reads them, and the pause that reads no input.
#pragma once

#include <string>

namespace pollwick {

class Clock {
 public:
  virtual ~Clock() = default;
  // "HH:MM:SS", local time.
  virtual std::string TimeOfDay() = 0;
  // "MM-DD-YYYY", local time.
  virtual std::string Date() = 0;
  // Waits whole seconds without reading any input.
  virtual void PauseSeconds(int seconds) = 0;
};

}  // namespace pollwick
