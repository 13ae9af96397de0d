// Time of day and date as the door reads them, and the pause that reads no input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pollwick {

class Clock {
 public:
  virtual ~Clock() = default;
  // "HH:MM:SS", local time.
  virtual std::string TimeOfDay() = 0;
  // "MM-DD-YYYY", local time.
  virtual std::string Date() = 0;
  // The moment in ISO 8601 with the local offset from UTC,
  // "YYYY-MM-DDTHH:MM:SS+HH:MM", for readers in other time zones.
  virtual std::string Timestamp() = 0;
  // Waits whole seconds without reading any input.
  virtual void PauseSeconds(int seconds) = 0;
  // Milliseconds on a clock that only moves forward, for the session's short
  // waits (the word to a caller waiting for the poll's lock).
  virtual std::int64_t SteadyMs() = 0;
  // The same for the waits between the bytes of one key: always the
  // machine's own milliseconds, even in a test build whose clock runs fast.
  virtual std::int64_t KeyTimingMs() = 0;
};

// Seconds since midnight from the clock text HH:MM:SS, an hour of 24 read as 0.
std::int32_t SecondsOfDayFromClockText(std::string_view hh_mm_ss);

}  // namespace pollwick
