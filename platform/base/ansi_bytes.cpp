// How long a terminal's key sequence is, from its bytes alone.
#include "platform/base/ansi_bytes.h"

namespace pollwick {
namespace {

using Kind = KeySequence::Kind;

// Skips the bytes of one class from i on, at most up to the length limit.
template <typename InClass>
std::size_t Skip(std::string_view s, std::size_t i, InClass in_class) {
  while (i < s.size() && i < kMaxKeySequenceLength && in_class(s[i])) ++i;
  return i;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

KeySequence Ending(std::string_view s, std::size_t i) {
  if (i >= kMaxKeySequenceLength) return {Kind::kOverlong, kMaxKeySequenceLength};
  if (i >= s.size()) return {Kind::kIncomplete};
  if (!IsFinalByte(s[i])) return {Kind::kBroken, 1};
  return {Kind::kComplete, i + 1};
}

}  // namespace

KeySequence MeasureKeySequence(std::string_view s) {
  if (s.size() < 2) return {Kind::kIncomplete};
  if (s[1] == 'O') {
    // SS3 keys end in a letter (ESC O A, ESC O P, with a modifier ESC O 5 P).
    const KeySequence key = Ending(s, Skip(s, 2, IsParameterByte));
    if (key.kind == Kind::kComplete && !IsAsciiLetter(s[key.length - 1])) return {Kind::kBroken, 1};
    return key;
  }
  if (s[1] != '[') return {Kind::kBroken, 1};
  if (s.size() >= 3 && s[2] == '[') {  // Linux console F1-F5
    if (s.size() < 4) return {Kind::kIncomplete};
    return s[3] >= 'A' && s[3] <= 'E' ? KeySequence{Kind::kComplete, 4} : KeySequence{Kind::kBroken, 1};
  }
  const std::size_t i = Skip(s, 2, IsParameterByte);
  // rxvt's Shift variant ends in $, which is otherwise an intermediate byte.
  if (i > 2 && i < kMaxKeySequenceLength && i < s.size() && s[i] == '$') return {Kind::kComplete, i + 1};
  return Ending(s, Skip(s, i, IsIntermediateByte));
}

}  // namespace pollwick
