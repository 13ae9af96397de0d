// The caller's bytes, one key at a time. The sequences follow ANSI's own
// form (parameter bytes, intermediate bytes, one final byte), so a keypad
// key such as ESC [ 1 5 ~ never leaves its digits in a number being typed.
#include "door/terminal/key_splitter.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace pollwick {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kNul = '\0';
// No key of a real terminal is this long; a longer run is noise and must not
// hold back the bytes behind it.
constexpr std::size_t kMaxSequenceLength = 32;

bool IsParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

constexpr std::size_t kIncomplete = 0;
constexpr std::size_t kBroken = 1;  // the Escape is a key of its own

// Length of the sequence at the front of s (which starts with ESC).
std::size_t SequenceLength(std::string_view s) {
  if (s.size() < 2) return kIncomplete;
  if (s[1] == 'O') {  // SS3: cursor keys in application mode, F1-F4
    if (s.size() < 3) return kIncomplete;
    return IsLetter(s[2]) ? 3 : kBroken;
  }
  if (s[1] != '[') return kBroken;
  std::size_t i = 2;
  while (i < s.size() && IsParameterByte(s[i])) ++i;
  while (i < s.size() && IsIntermediateByte(s[i])) ++i;
  if (i >= kMaxSequenceLength) return kBroken;
  if (i >= s.size()) return kIncomplete;
  return IsFinalByte(s[i]) ? i + 1 : kBroken;
}

}  // namespace

std::vector<std::string> KeySplitter::Split(std::string_view bytes, std::int64_t now_ms) {
  std::vector<std::string> keys;
  const bool waited_out = now_ms - last_read_ms_ >= kSequenceWaitMs;
  std::string pending;
  if (waited_out) {
    // Given up before the new bytes are read, so a late byte never completes
    // a sequence; a late LF is an Enter's worth of its own.
    for (const char byte : held_) keys.emplace_back(1, byte);
    after_cr_ = false;
  } else {
    pending = held_;
  }
  held_.clear();
  if (bytes.empty()) {
    held_ = std::move(pending);
    return keys;
  }
  pending.append(bytes);
  last_read_ms_ = now_ms;

  std::size_t pos = 0;
  while (pos < pending.size()) {
    const char byte = pending[pos];
    const bool after_cr = std::exchange(after_cr_, false);
    if (after_cr && (byte == kLf || byte == kNul)) {
      ++pos;
      continue;
    }
    std::size_t length = 1;
    if (byte == kEsc) {
      length = SequenceLength(std::string_view(pending).substr(pos));
      if (length == kIncomplete) {
        held_ = pending.substr(pos);
        break;
      }
    }
    keys.push_back(pending.substr(pos, length));
    after_cr_ = byte == kCr;
    pos += length;
  }
  return keys;
}

std::int64_t KeySplitter::MsUntilDue(std::int64_t now_ms) const {
  if (held_.empty()) return -1;
  return std::max<std::int64_t>(0, last_read_ms_ + kSequenceWaitMs - now_ms);
}

void KeySplitter::Clear() {
  held_.clear();
  after_cr_ = false;
}

}  // namespace pollwick
