// The caller's bytes, one key at a time. The sequences are measured as the
// sysop's keyboard measures them (ANSI's parameter, intermediate and final
// bytes), so a keypad key such as ESC [ 1 5 ~ never leaves its digits in a
// number being typed, whether it came whole, cut by a slow network, or broken.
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

constexpr std::string_view kEnter{"\r"};

bool IsBodyByte(char c) { return IsParameterByte(c) || IsIntermediateByte(c); }

// The introducer at the front of s (ESC, then no key): ESC "[" or ESC "O",
// and the Linux console's ESC "[" "["; the rest of the sequence is left to
// the tail, which takes it the same however the reads cut it. A lone Escape
// is 1.
std::size_t BrokenStart(std::string_view s) {
  if (s[1] != '[' && s[1] != 'O') return 1;
  return s[1] == '[' && s.size() > 2 && s[2] == '[' ? 3 : 2;
}

}  // namespace

void KeySplitter::DropHeld(std::int64_t now_ms) {
  if (held_.size() == 1) {
    // A lone Escape: the key Escape. A '[' or 'O' that comes late is still
    // taken for the rest of a cut sequence, not for keys of its own.
    tail_ = Tail::kIntroducer;
  } else if (held_ == "\x1b[") {
    tail_ = Tail::kControlStart;
  } else {
    tail_ = Tail::kBody;
  }
  tail_since_ms_ = now_ms;
  held_.clear();
}

bool KeySplitter::TakeIntoTail(char byte) {
  const Tail tail = std::exchange(tail_, Tail::kNone);
  switch (tail) {
    case Tail::kNone:
      return false;
    case Tail::kIntroducer:
      if (byte == '[') tail_ = Tail::kControlStart;
      if (byte == 'O') tail_ = Tail::kBody;
      return tail_ != Tail::kNone;
    case Tail::kControlStart:
      if (byte == '[') {  // the Linux console's F1-F5
        tail_ = Tail::kBody;
        return true;
      }
      break;
    case Tail::kBody:
      break;
  }
  if (IsBodyByte(byte)) {
    tail_ = Tail::kBody;
    return true;
  }
  return IsFinalByte(byte);
}

std::size_t KeySplitter::TakeSequence(std::string_view rest, std::int64_t now_ms, std::vector<std::string>& keys) {
  const KeySequence sequence = MeasureKeySequence(rest);
  switch (sequence.kind) {
    case KeySequence::Kind::kComplete:
      keys.emplace_back(rest.substr(0, sequence.length));
      return sequence.length;
    case KeySequence::Kind::kIncomplete:
      held_ = rest;
      return rest.size();
    case KeySequence::Kind::kOverlong:
      // No key is this long: dropped, and so is the rest of it.
      tail_ = Tail::kBody;
      tail_since_ms_ = now_ms;
      return sequence.length;
    case KeySequence::Kind::kBroken:
      break;
  }
  const std::size_t start = BrokenStart(rest);
  if (start > 1) {
    tail_ = Tail::kBody;
    tail_since_ms_ = now_ms;
  } else {
    keys.emplace_back(1, kEsc);  // an Escape that starts no sequence is the key Escape
  }
  return start;
}

std::vector<std::string> KeySplitter::Split(std::string_view bytes, std::int64_t now_ms) {
  std::vector<std::string> keys;
  // Given up before the new bytes are read, so a late byte never completes
  // a sequence.
  if (!held_.empty() && now_ms - last_read_ms_ >= kSequenceWaitMs) {
    if (held_.size() == 1) keys.emplace_back(held_);  // the key Escape, pressed alone
    DropHeld(now_ms);
  }
  if (bytes.empty()) return keys;
  if (tail_ != Tail::kNone && now_ms - tail_since_ms_ >= kTailDropMs) tail_ = Tail::kNone;
  std::string pending = std::exchange(held_, std::string());
  pending.append(bytes);
  last_read_ms_ = now_ms;

  std::size_t pos = 0;
  while (pos < pending.size()) {
    const char byte = pending[pos];
    const bool after_cr = std::exchange(after_cr_, false);
    if (TakeIntoTail(byte) || (after_cr && (byte == kLf || byte == kNul))) {
      ++pos;
    } else if (byte == kEsc) {
      pos += TakeSequence(std::string_view(pending).substr(pos), now_ms, keys);
    } else {
      // An LF without a CR before it is the Enter of a client that sends no CR.
      keys.emplace_back(byte == kLf ? kEnter : std::string_view(&byte, 1));
      after_cr_ = byte == kCr;
      ++pos;
    }
  }
  return keys;
}

std::int64_t KeySplitter::MsUntilDue(std::int64_t now_ms) const {
  if (held_.empty()) return -1;
  return std::max<std::int64_t>(0, last_read_ms_ + kSequenceWaitMs - now_ms);
}

void KeySplitter::Clear(std::int64_t now_ms) {
  if (!held_.empty()) DropHeld(now_ms);
}

}  // namespace pollwick
