// The local keyboard as the door sees it: PC keys, an extended key being the
// byte 0 followed by its scan code (F5 is 0, 63).
#pragma once

#include <string>

namespace pollwick {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual bool KeyWaiting() = 0;
  // One key: one byte, or two for an extended key. Empty when none waits.
  virtual std::string ReadKey() = 0;
};

namespace pc_key {
inline constexpr char kExtended = '\0';
inline constexpr char kF1 = 59;
inline constexpr char kF5 = 63;
inline constexpr char kF10 = 68;
inline constexpr char kUp = 72;
inline constexpr char kDown = 80;
inline constexpr char kLeft = 75;
inline constexpr char kRight = 77;
inline constexpr char kHome = 71;
inline constexpr char kEnd = 79;
inline constexpr char kPageUp = 73;
inline constexpr char kPageDown = 81;
inline constexpr char kInsert = 82;
inline constexpr char kDelete = 83;
}  // namespace pc_key

}  // namespace pollwick
