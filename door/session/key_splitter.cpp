// The caller's bytes, one key at a time. The sequences are measured as the
// sysop's keyboard measures them (ANSI's parameter, intermediate and final
// bytes), so a keypad key such as ESC [ 1 5 ~ never leaves its digits in a
// number being typed.
#include "door/session/key_splitter.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/base/ansi_bytes.h"

namespace pollwick {
namespace {

using control::kCr;
using control::kEsc;
using control::kLf;
using control::kNul;

// Length of the key at the front of s (which starts with ESC), 0 while more
// bytes may complete it; a broken or overlong sequence leaves the Escape a
// key of its own, so noise never holds back the bytes behind it.
std::size_t SequenceLength(std::string_view s) {
  const KeySequence sequence = MeasureKeySequence(s);
  switch (sequence.kind) {
    case KeySequence::Kind::kComplete:
      return sequence.length;
    case KeySequence::Kind::kIncomplete:
      return 0;
    case KeySequence::Kind::kBroken:
    case KeySequence::Kind::kOverlong:
      break;
  }
  return 1;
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
      if (length == 0) {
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
