// Byte sequences of xterm, the Linux console, rxvt, screen and tmux turned into
// PC keys (arrows and F1-F10 as 0 + scan code, Enter 13, Backspace 8). A lone
// Escape is given once no further byte has followed it for kEscapeWaitMs.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace pollwick {

class KeyDecoder {
 public:
  static constexpr std::int64_t kEscapeWaitMs = 50;
  void Feed(std::string_view bytes, std::int64_t now_ms);
  // Whether a whole key is ready (a held-back Escape counts once it timed out).
  bool KeyReady(std::int64_t now_ms);
  std::optional<std::string> Take(std::int64_t now_ms);
  bool HasPending() const { return !pending_.empty() || !keys_.empty(); }
  // Milliseconds until held-back bytes (an Escape) are given up, 0 when due,
  // -1 when nothing is held back.
  std::int64_t MsUntilTimeout(std::int64_t now_ms) const;

 private:
  // What becomes of an Escape (or a character's first bytes) still waiting
  // for the rest: kept for later, or given up as its bytes.
  enum class Held { kWait, kGiveUp };
  void Decode(std::int64_t now_ms, Held held);
  std::string pending_;
  std::int64_t escape_since_ms_ = 0;  // when the last bytes arrived
  bool after_cr_ = false;             // an LF right after CR is the same Enter
  std::deque<std::string> keys_;
};

}  // namespace pollwick
